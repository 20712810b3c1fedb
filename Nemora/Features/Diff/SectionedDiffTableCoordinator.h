#pragma once

#include "Core/Domain/GitFile.h"
#include "DesignSystem/Tables/HoverTableCoordinating.h"
#include "DesignSystem/Tables/NotificationObservation.h"
#include "Features/ContextMenus/MenuItem.h"
#include "Features/Diff/HunkButtons.h"
#include "Features/Diff/HunkRenderModel.h"
#include "Features/Diff/SectionedDiffTableModel.h"
#include "Features/Diff/SectionedDiffTablePane.h"

#include <kelvane/Diffing/DiffHunk.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractScrollArea;

namespace nemora {

class FileOpening;
class HoverActionButtonController;
class HoverTableView;
class SectionedDiffHunkHeader;
class SectionedDiffTableDelegate;

// Drives one diff table: its rows (SectionedDiffTableModel), the painted
// cells, the header widgets laid over the visible header rows, the one hover
// button that stages or unstages the line under the mouse, and the table's
// menu (copy the hunk's lines, open or reveal the file).
class SectionedDiffTableCoordinator : public QObject, public HoverTableCoordinating {
    Q_OBJECT

public:
    using HunkAction = std::function<void(const kelvane::DiffHunk&)>;
    using LineAction = std::function<void(const DiffLineModel&, const kelvane::DiffHunk&)>;

    // The table is set up here (columns, delegate, hover button, menu); it
    // and the opener (none: the file items do nothing) outlive the coordinator.
    SectionedDiffTableCoordinator(SectionedDiffTablePane pane, HoverTableView& table, FileOpening* opener,
                                  QObject* parent = nullptr);
    ~SectionedDiffTableCoordinator() override;

    SectionedDiffTablePane pane() const { return pane_; }
    HoverTableView& table() const { return table_; }
    SectionedDiffTableModel& model() const { return *model_; }
    HoverActionButtonController& hoverButton() const { return *hoverButton_; }

    // Takes new hunks; with the same row count the model is not reset, and
    // the row heights and spans follow either way.
    SectionedDiffTableModel::Update updateHunks(std::vector<HunkRenderModel> hunks);
    int rowCount() const { return model_->rowCount(); }
    void reloadVisibleRows();
    // The text column holds the widest line and at least fills the view.
    void resizeTextColumn();
    // Lays the header widgets over the header rows in view, at the left edge
    // of the visible area, whatever the horizontal scroll.
    void layoutHeaders();
    // Follows every move of the table's content: `contentMoved`, then the headers and the hover button.
    void attachScrollObserver(QAbstractScrollArea& scrollArea);

    std::optional<GitFile> selectedFile;
    // The file on disk; empty for none.
    QString filePath;

    // What the hunk buttons and the line button do; an empty one does nothing.
    struct Actions {
        HunkAction discardHunk, stageHunk, unstageHunk, revertHunk;
        // Stages or unstages one line; empty where lines cannot be acted on.
        LineAction lineAction;
    };
    void setActions(Actions actions) { actions_ = std::move(actions); }

    void handleMouseMoved(QPointF contentPoint) override;
    void handleMouseExited() override;
    std::optional<std::pair<DiffLineModel, kelvane::DiffHunk>> actionableLine(int row) const;
    void updateActionButtonPosition();

    // The menu over `row` (-1 for empty space); its copy items act on that row's hunk.
    std::vector<MenuItem> menuItems(int row);
    int clickedRow() const { return clickedRow_; }
    std::vector<DiffLineModel> lineModels() const;
    std::vector<DiffLineModel> lineModelsInClickedHunk() const;
    void copyRemovedLines();
    void copyAddedLines();
    void copyAllLines();
    void showInFileManager();
    void editInExternalEditor();

signals:
    // The table's content moved (a scroll or a resize).
    void contentMoved(QAbstractScrollArea* scrollArea);

private:
    void applyRowLayout();
    void showMenu(int row, const QPoint& globalPosition);
    // The split panes' tinted base, mixed again whenever the appearance changes.
    void applyPaneBackground();
    void copyLines(const std::vector<std::string>& prefixes);
    SectionedDiffHunkHeader* takeHeader(int row, std::vector<SectionedDiffHunkHeader*>& spare);
    void runHunkAction(HunkButtons::Action action, int hunkIndex);
    bool eventFilter(QObject* watched, QEvent* event) override;

    SectionedDiffTablePane pane_;
    HoverTableView& table_;
    FileOpening* opener_;
    SectionedDiffTableModel* model_;
    SectionedDiffTableDelegate* delegate_;
    HoverActionButtonController* hoverButton_;
    Actions actions_;
    std::vector<SectionedDiffHunkHeader*> headers_;
    // Rows that are not line rows, so not the default height, and header rows that span the table.
    std::vector<int> tallRows_;
    int hoveredRow_ = -1;
    int clickedRow_ = -1;
    NotificationObservation scrollObserver_;
};

}  // namespace nemora
