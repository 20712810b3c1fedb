#pragma once

#include "Core/Domain/GitFile.h"
#include "Features/ContextMenus/MenuItem.h"
#include "Features/WorkingTree/FilesPanel.h"

#include <QCoroTask>
#include <QColor>
#include <QTableView>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace nemora {

class FileListModel;
class FileOpening;
class FileShortcuts;
class HoverActionButtonController;
class ListHeader;
class WorkingTreeViewModel;

// One working-tree file list: its header (count, title, bulk button) above
// a table of rows with extended selection, one hover button moved from row
// to row, the file menus, the arrow key that leaves the list at its edge,
// and Ctrl+E / Ctrl+R for the selection. It changes nothing itself: the
// buttons and the arrow call the configuration's actions.
class FileListPanel : public QTableView {
    Q_OBJECT

public:
    using RowSet = std::unordered_set<std::string>;

    enum class JumpEdge { top, bottom };

    struct BulkAction {
        // Takes the selected count.
        QString selectedTitleKey;
        QString allTitleKey;
        QString icon;
        QColor color;
        // Ctrl+Shift and this key.
        Qt::Key shortcut = Qt::Key_unknown;
        bool isShown = true;
    };

    struct Configuration {
        FilesPanel panel = FilesPanel::unstaged;
        QString title;
        QColor titleColor;
        QString hoverIcon;
        QColor hoverColor;
        BulkAction bulkAction;
        JumpEdge jumpEdge = JumpEdge::bottom;
        std::function<bool(const GitFile&)> showsHoverAction;
        std::function<QCoro::Task<void>(GitFile)> onFileAction;
        std::function<QCoro::Task<void>(std::vector<GitFile>)> onSelectedAction;
        std::function<QCoro::Task<void>()> onAllAction;
        // True when the other list took the selection.
        std::function<bool()> onJump;
    };

    // The model may be null (the menus then do nothing).
    FileListPanel(WorkingTreeViewModel* viewModel, FileOpening& opener, QWidget* parent = nullptr);
    ~FileListPanel() override;

    void setConfiguration(Configuration configuration);
    const Configuration& configuration() const { return configuration_; }

    void setFiles(std::vector<GitFile> files);
    const std::vector<GitFile>& files() const;
    // Shows `rows` as the selection without reporting it back.
    void setSelectedRows(const RowSet& rows);
    const RowSet& selectedRows() const { return selectedRows_; }

    // The selected files in list order, and where they lie on disk.
    std::vector<GitFile> selectedFiles() const;
    QStringList selectedFileURLs() const;

    // The menu a right click on `row` opens: the multi-selection menu on a
    // row of a selection of two or more, else the row's own.
    std::vector<MenuItem> contextMenuItems(int row) const;

    // What the bulk button does now: the selected files from two on, else
    // the whole list.
    void runBulkAction();

    ListHeader* header() const { return header_; }
    HoverActionButtonController* hoverButton() const { return hover_; }

signals:
    // The user changed the selection.
    void selectionEdited(const nemora::FileListPanel::RowSet& rows);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void handleSelectionChange();
    void refreshHeader();
    void placeHeader();
    void setHoveredRow(int row);
    void runDetached(QCoro::Task<void> task) const;

    WorkingTreeViewModel* viewModel_;
    FileOpening& opener_;
    Configuration configuration_;
    FileListModel* model_;
    ListHeader* header_;
    FileShortcuts* shortcuts_;
    HoverActionButtonController* hover_;
    RowSet selectedRows_;
    bool applyingSelection_ = false;
    int hoveredRow_ = -1;
};

}  // namespace nemora
