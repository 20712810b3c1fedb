#pragma once

#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/SerialEventProcessor.h"

#include <kelvane/GitRepository/GitEvent.h>

#include <QCoroTask>
#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace nemora {

class ErrorReporting;
class GitEventBridge;
class RepositoryCommitEventHandler;
class RepositoryContext;
class RepositoryRefEventHandler;
class RepositorySelectionController;
class RepositoryStashEventHandler;
class RepositoryWorkingTreeEventHandler;

// Keeps an open repository's model following what git did: each engine event
// queues its refresh work, and the work runs one event at a time in arrival
// order, so refreshes started by events never overlap. A failing step ends
// that event's work with an alert; the next event's work runs as usual.
// GUI thread; the collaborators must outlive it.
class RepositoryEventRouter : public QObject {
    Q_OBJECT

public:
    RepositoryEventRouter(RepositoryContext& context, RepositorySelectionController& selection,
                          ErrorReporting& errorReporter, QObject* parent = nullptr);
    ~RepositoryEventRouter() override;

    // Reads the engine's events from now on. Once per router.
    void start();
    // Stops reading, cancels the running work and drops the queued work.
    void stop();
    // Queues the event's work, or ignores the event.
    void receive(const kelvane::GitEvent& event);

    // Work is running or queued.
    bool isBusy() const { return processor_.isDraining(); }

signals:
    // Every event read from the engine, after its work was queued (or it was
    // ignored).
    void eventRead(const kelvane::GitEvent& event);

private:
    // One step of an event's work; each sees the cancellation of stop().
    using Step = std::function<QCoro::Task<void>(base::CancellationToken)>;
    using Work = std::vector<Step>;

    void queue(Work work);
    static QCoro::Task<void> runSteps(Work work, base::CancellationToken token);
    static QCoro::Task<void> runReporting(ErrorReporting& errorReporter, Work work, base::CancellationToken token);

    Step refreshRefs();
    Step refreshCommits();
    Step refreshWorkingTree();
    Step refreshWorkingTreeAndHideIfClean();
    Step refreshWorkingTreeAndShow();

    RepositoryContext& context_;
    std::unique_ptr<GitEventBridge> subscription_;
    SerialEventProcessor<Work> processor_;
    std::unique_ptr<RepositoryCommitEventHandler> commits_;
    std::unique_ptr<RepositoryRefEventHandler> refs_;
    std::unique_ptr<RepositoryWorkingTreeEventHandler> workingTree_;
    std::unique_ptr<RepositoryStashEventHandler> stashes_;
};

}  // namespace nemora
