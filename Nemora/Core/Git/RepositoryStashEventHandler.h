#pragma once

#include "Core/Utilities/Cancellation.h"

#include <QCoroTask>
#include <QObject>

#include <string>

namespace nemora {

class RepositoryCommitEventHandler;
class RepositoryContext;
class RepositoryWorkingTreeEventHandler;

// The event router's work after stash changes: the stash commit enters or
// leaves the commit list, the stash list reloads, and the working tree with
// it. `id` is the stash commit's hash. GUI thread; the collaborators must
// outlive it.
class RepositoryStashEventHandler : public QObject {
    Q_OBJECT

public:
    RepositoryStashEventHandler(RepositoryContext& context, RepositoryCommitEventHandler& commits,
                                RepositoryWorkingTreeEventHandler& workingTree, QObject* parent = nullptr)
        : QObject(parent), context_(context), commits_(commits), workingTree_(workingTree) {}

    QCoro::Task<void> stashed(std::string id, base::CancellationToken token);
    QCoro::Task<void> dropped(std::string id, base::CancellationToken token);
    QCoro::Task<void> popped(std::string id, base::CancellationToken token);
    // The entry stays, so its commit stays in the list.
    QCoro::Task<void> applied(base::CancellationToken token);

private:
    QCoro::Task<void> refreshStashes(base::CancellationToken token);

    RepositoryContext& context_;
    RepositoryCommitEventHandler& commits_;
    RepositoryWorkingTreeEventHandler& workingTree_;
};

}  // namespace nemora
