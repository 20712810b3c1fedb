#pragma once

#include "Features/WorkingTree/FileListPanel.h"

namespace nemora {

// The staged list (the resolved files while conflicts remain), bound to the
// working-tree model: its rows, its selection and the unstage actions. Its
// up arrow on the first row calls the jump to the unstaged list.
class StagedFilesListView : public FileListPanel {
    Q_OBJECT

public:
    StagedFilesListView(WorkingTreeViewModel& viewModel, FileOpening& opener, QWidget* parent = nullptr);

    // True when the unstaged list took the selection.
    void setJumpToUnstaged(std::function<bool()> jump) { jumpToUnstaged_ = std::move(jump); }

    static Configuration configuration(bool hasConflicts, qint64 fileCount);

private:
    void reconfigure();

    WorkingTreeViewModel& viewModel_;
    std::function<bool()> jumpToUnstaged_;
};

}  // namespace nemora
