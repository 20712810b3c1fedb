#pragma once

#include "Core/Utilities/RelativeDateFormatter.h"
#include "Features/ContextMenus/MenuItem.h"

#include <QStringList>
#include <QWidget>

#include <string>
#include <unordered_set>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QSplitter;
class QStackedLayout;

namespace nemora {

class AvatarLoader;
class CommitHeader;
class CommitViewModel;
class FileListModel;
class FileOpening;
class FileShortcuts;
class LineStatsView;
class PrimaryButton;
class RepositorySelectionController;

// The commit detail pane: the header over the changed files, split by a
// draggable divider, with the line counts and the file filter above the
// list. One selected row shows its diff (through the session's selected
// file); two or more are a multi-selection without a diff. Ctrl+E / Ctrl+R
// act on the selected rows; a stash's selected rows can be applied
// together from the row menu. The view model, the selection and the opener
// outlive it.
class CommitView : public QWidget {
    Q_OBJECT

public:
    // Paths of the rows, the commit's own paths.
    using RowSet = std::unordered_set<std::string>;

    CommitView(CommitViewModel& viewModel, RepositorySelectionController& selection, FileOpening& opener,
               AvatarLoader* avatars = nullptr, RelativeDateFormatter dates = {}, QWidget* parent = nullptr);
    ~CommitView() override;

    const RowSet& selectedRows() const { return selectedRows_; }

    void toggleSearch();
    void collapseSearch();
    // Return in the filter field: an empty filter closes it.
    void submitFilter();
    // Escape: closes the filter, then clears the selection.
    void exitCommand();
    void deselect();

    // The absolute paths of the selected visible rows, in list order.
    QStringList selectedFileURLs() const;
    // The menu of the row showing `path`.
    std::vector<MenuItem> contextMenuItems(const std::string& path) const;
    CommitHeader& header() const { return *header_; }
    QListView& fileList() const { return *list_; }
    LineStatsView& lineStats() const { return *stats_; }

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildFilesPane();
    void buildShortcuts();
    void connectControls();
    void observeViewModel();
    void observeSelection();
    void startLoad();
    void commitChanged();
    void filesChanged();
    void rowSelectionChanged();
    void applySelectedRows(RowSet rows);
    void selectedFileChanged();
    void refreshSearchControls();
    void refreshNoFiles();
    void showContextMenu(const QModelIndex& index, const QPoint& globalPosition);
    // The visible files whose rows are selected, in list order.
    std::vector<std::string> selectedVisiblePaths() const;

    CommitViewModel& viewModel_;
    RepositorySelectionController& selection_;
    FileOpening& opener_;
    QStackedLayout* pages_;
    QSplitter* splitter_;
    CommitHeader* header_;
    LineStatsView* stats_;
    QLineEdit* filter_;
    PrimaryButton* searchButton_;
    QListView* list_;
    FileListModel* model_;
    QLabel* noFiles_;
    FileShortcuts* shortcuts_;
    RowSet selectedRows_;
    bool isSearching_ = false;
    bool applyingSelection_ = false;
};

}  // namespace nemora
