#pragma once

#include "Features/WorkingTree/FileListPanel.h"

namespace nemora {

// The staged list (the resolved files while conflicts remain), bound to the
// working-tree model: its rows, its selection and the unstage actions. Its
// up arrow on the first row calls `onJumpToUnstaged`.
class StagedFilesListView : public FileListPanel {
    Q_OBJECT

public:
    StagedFilesListView(WorkingTreeViewModel& viewModel, FileOpening& opener, QWidget* parent = nullptr);

    std::function<bool()> onJumpToUnstaged;

    static Configuration configuration(bool hasConflicts, qint64 fileCount);

private:
    void reconfigure();

    WorkingTreeViewModel& viewModel_;
};

}  // namespace nemora
