/*
 * Turns engine events into lists of refresh steps and hands them to a serial processor. receive()
 * chooses the steps by event type, queue() sends them, and runReporting() wraps runSteps() so that
 * a failure ends only the list it happened in. The steps are closures over raw handler pointers,
 * built when the event arrives but run later, so the handlers have to live until the processor is
 * cancelled. stop() ends the reading first and the work second.
 */
#include "Core/Git/RepositoryEventRouter.h"

#include "Core/Git/GitEventBridge.h"
#include "Core/Git/RepositoryCommitEventHandler.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositoryRefEventHandler.h"
#include "Core/Git/RepositoryStashEventHandler.h"
#include "Core/Git/RepositoryWorkingTreeEventHandler.h"
#include "Core/Services/ErrorReporting.h"

#include <utility>

namespace nemora {

using Event = kelvane::GitEvent;

// The stash handler comes last because it takes references to the commit and working-tree
// handlers, which must exist by then. The members are declared in the same order, so it is also
// destroyed before them.
RepositoryEventRouter::RepositoryEventRouter(RepositoryContext& context, RepositorySelectionController& selection,
                                             ErrorReporting& errorReporter, QObject* parent)
    : QObject(parent),
      context_(context),
      processor_([&errorReporter](Work work, base::CancellationToken token) {
          return runReporting(errorReporter, std::move(work), std::move(token));
      }),
      commits_(std::make_unique<RepositoryCommitEventHandler>(context)),
      refs_(std::make_unique<RepositoryRefEventHandler>(context)),
      workingTree_(std::make_unique<RepositoryWorkingTreeEventHandler>(context, selection)),
      stashes_(std::make_unique<RepositoryStashEventHandler>(context, *commits_, *workingTree_)) {}

// Members are destroyed in reverse order, so the handlers go before processor_. Without this call,
// unfinished work would still be uncancelled while the handlers its steps point at are already
// gone.
RepositoryEventRouter::~RepositoryEventRouter() { stop(); }

void RepositoryEventRouter::start() {
    if (subscription_) return;
    subscription_ = std::make_unique<GitEventBridge>(context_.repository()->events());
    // Qt calls slots in the order they were connected, so receive() runs before eventRead is
    // passed on. Swapping the two lines would announce an event before its work is queued.
    connect(subscription_.get(), &GitEventBridge::eventReceived, this, &RepositoryEventRouter::receive);
    connect(subscription_.get(), &GitEventBridge::eventReceived, this, &RepositoryEventRouter::eventRead);
}

void RepositoryEventRouter::stop() {
    if (subscription_) {
        subscription_->stop();
        subscription_.reset();
    }
    // Comes after the bridge is gone, so no event can queue new work behind the cancel. It runs
    // without a subscription too, since receive() is public and can queue work before start().
    processor_.cancel();
}

// An exception from a step leaves the loop and skips the rest: if the append after a commit fails,
// neither the working tree nor the refs are refreshed for that event.
QCoro::Task<void> RepositoryEventRouter::runSteps(Work work, base::CancellationToken token) {
    for (auto& step : work) {
        // Checked before every step, so a cancel that arrives during one step keeps the next from
        // starting even if the first ended normally.
        token.throwIfCancelled();
        auto running = step(token);
        co_await std::move(running);
    }
}

QCoro::Task<void> RepositoryEventRouter::runReporting(ErrorReporting& errorReporter, Work work,
                                                    base::CancellationToken token) {
    // Cancellations stay silent; any other failure is an alert.
    ErrorReporting::Work body = [work = std::move(work), token] { return runSteps(work, token); };
    auto running = errorReporter.runCatching(ErrorPresentationPolicy::alert, std::move(body));
    co_await std::move(running);
}

void RepositoryEventRouter::queue(Work work) { processor_.send(std::move(work)); }

// This and the four factories below only build a closure; nothing is read until runSteps() calls
// it. They capture the handler, not the router.
RepositoryEventRouter::Step RepositoryEventRouter::refreshRefs() {
    return [refs = refs_.get()](base::CancellationToken token) { return refs->refresh(token); };
}

RepositoryEventRouter::Step RepositoryEventRouter::refreshCommits() {
    return [commits = commits_.get()](base::CancellationToken token) { return commits->refresh(token); };
}

RepositoryEventRouter::Step RepositoryEventRouter::refreshWorkingTree() {
    return [tree = workingTree_.get()](base::CancellationToken token) { return tree->refresh(token); };
}

RepositoryEventRouter::Step RepositoryEventRouter::refreshWorkingTreeAndHideIfClean() {
    return [tree = workingTree_.get()](base::CancellationToken token) { return tree->refreshAndHideIfClean(token); };
}

RepositoryEventRouter::Step RepositoryEventRouter::refreshWorkingTreeAndShow() {
    return [tree = workingTree_.get()](base::CancellationToken token) { return tree->refreshAndShow(token); };
}

// The event is only borrowed for this call while the steps run later, so a hash or stash id that a
// step needs is copied into its closure.
void RepositoryEventRouter::receive(const Event& event) {
    auto* commits = commits_.get();
    auto* stashes = stashes_.get();
    if (event.is<Event::Fetched>()) {
        // Most automatic fetches bring nothing; the history read is the dear part.
        queue({[refs = refs_.get()](base::CancellationToken token) { return refs->refreshAfterFetch(token); }});
    } else if (event.is<Event::BranchDeleted>()) {
        queue({refreshRefs(), refreshCommits()});
    } else if (event.is<Event::Pulled>()) {
        queue({refreshWorkingTreeAndHideIfClean()});
    } else if (event.is<Event::RemoteAdded>() || event.is<Event::TagCreated>() || event.is<Event::TagDeleted>() ||
               event.is<Event::TagMoved>()) {
        queue({refreshRefs()});
    } else if (event.is<Event::HunkReverted>()) {
        queue({refreshWorkingTreeAndShow()});
    } else if (const auto* committed = event.as<Event::Committed>()) {
        // The new row first, then what the commit changed around it.
        Step append = [commits, hash = committed->hash](base::CancellationToken token) {
            return commits->append(hash, token);
        };
        queue({std::move(append), refreshWorkingTreeAndHideIfClean(), refreshRefs()});
    } else if (event.is<Event::BranchChanged>()) {
        // The order in the braces is the order of running: refs, then commits, then the working
        // tree, each started after the one before has finished.
        queue({refreshRefs(), refreshCommits(), refreshWorkingTreeAndHideIfClean()});
    } else if (event.is<Event::ResetCompleted>() || event.is<Event::OperationCompleted>()) {
        queue({refreshWorkingTree(), refreshRefs(), refreshCommits()});
    } else if (const auto* stashed = event.as<Event::Stashed>()) {
        queue({[stashes, id = stashed->id](base::CancellationToken token) { return stashes->stashed(id, token); }});
    } else if (const auto* popped = event.as<Event::StashPopped>()) {
        queue({[stashes, id = popped->id](base::CancellationToken token) { return stashes->popped(id, token); }});
    } else if (const auto* dropped = event.as<Event::StashDropped>()) {
        queue({[stashes, id = dropped->id](base::CancellationToken token) { return stashes->dropped(id, token); }});
    } else if (event.is<Event::IgnoreUpdated>()) {
        queue({refreshWorkingTree()});
    } else if (event.is<Event::StashApplied>()) {
        queue({[stashes](base::CancellationToken token) { return stashes->applied(token); }});
    }
    // Every other event (starts, pushes, staging, continue/skip/abort) needs
    // no refresh here: the action that caused it reloads what it changed.
}

}  // namespace nemora
