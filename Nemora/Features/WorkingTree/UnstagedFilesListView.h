#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace nemora {

class FileListPanel;
class FileOpening;
class WorkingTreeHeader;
class WorkingTreeViewModel;

// The working-tree header over the unstaged and conflicted list, bound to
// the working-tree model: rows, selection, stage actions, and in conflict
// mode the resolve-all bulk button and no hover button on conflicted rows.
// Its down arrow on the last row calls the jump to the staged list.
class UnstagedFilesListView : public QWidget {
    Q_OBJECT

public:
    UnstagedFilesListView(WorkingTreeViewModel& viewModel, FileOpening& opener, QWidget* parent = nullptr);

    // The screen knows the branch; none means a detached HEAD.
    void setCurrentBranch(const std::optional<std::string>& branch);
    // Reads the operation and rebase state again.
    void refreshHeader();

    // True when the staged list took the selection.
    void setJumpToStaged(std::function<bool()> jump) { jumpToStaged_ = std::move(jump); }

    FileListPanel* panel() const { return panel_; }
    WorkingTreeHeader* header() const { return header_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reconfigure();

    WorkingTreeViewModel& viewModel_;
    WorkingTreeHeader* header_;
    FileListPanel* panel_;
    std::optional<std::string> currentBranch_;
    std::function<bool()> jumpToStaged_;
};

}  // namespace nemora
