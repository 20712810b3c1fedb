#pragma once

#include <QCoroTask>

namespace nemora {

// How the working-tree watcher reloads the working tree without knowing the
// manager behind it.
class WorkingTreeRefreshing {
public:
    virtual ~WorkingTreeRefreshing() = default;

    // A reload asked for by a file-system change.
    virtual QCoro::Task<void> loadWorkingTreeFromFS() = 0;
};

}  // namespace nemora
