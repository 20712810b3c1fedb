/*
 * Turns each engine event into a piece of work and queues it on a serial processor, which hands it
 * to the handler when its turn comes. Staging and unstaging compare the source list before and
 * after a reload so that the handler can choose the next row; the other events reload, recount or
 * clear the selection as needed. The handler can vanish while work waits or is suspended, so it is
 * tested before the work starts and again after each reload.
 */
#include "Features/WorkingTree/WorkingTreeCoordinator.h"

#include "Core/Git/GitEventBridge.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Utilities/Cancellation.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace nemora {

using Event = kelvane::GitEvent;

// The processor's callback copies handler_, so handler_ must stay declared before processor_:
// members are initialised in declaration order.
WorkingTreeCoordinator::WorkingTreeCoordinator(RepositoryContext& context, WorkingTreeEventHandling* handler,
                                               QObject* parent)
    : QObject(parent),
      repository_(context.repository()),
      handler_(handler),
      processor_([handler = handler_](Work work) { return run(handler, std::move(work)); }) {}

// The event source stops first, so nothing new is queued while the processor is cancelled.
WorkingTreeCoordinator::~WorkingTreeCoordinator() {
    if (subscription_) subscription_->stop();
    processor_.cancel();
}

// A second call, or a context without a repository, does nothing.
void WorkingTreeCoordinator::start() {
    if (subscription_ || !repository_) return;
    subscription_ = std::make_unique<GitEventBridge>(repository_->events());
    connect(subscription_.get(), &GitEventBridge::eventReceived, this, &WorkingTreeCoordinator::handle);
}

void WorkingTreeCoordinator::send(Work work) { processor_.send(std::move(work)); }

// The work is a parameter held in this coroutine's frame, so its captures stay alive until the
// awaited task ends. Exceptions other than cancellation go on to the processor.
QCoro::Task<void> WorkingTreeCoordinator::run(Handler handler, Work work) {
    if (!handler) co_return;
    try {
        auto running = work(handler);
        co_await std::move(running);
    } catch (const base::CancellationError&) {
        // The handler went away during the work.
    }
}

void WorkingTreeCoordinator::handle(const Event& event) {
    // The list named is the one the file leaves: staging takes it from the unstaged list,
    // unstaging from the staged one.
    const auto selectNext = [this](std::string path, SourceList list) {
        send([path = std::move(path), list](Handler handler) { return reloadAndSelectNext(path, list, handler); });
    };
    if (const auto* staged = event.as<Event::FileStaged>()) {
        selectNext(staged->path, SourceList::unstaged);
    } else if (const auto* hunkStaged = event.as<Event::HunkStaged>()) {
        selectNext(hunkStaged->path, SourceList::unstaged);
    } else if (const auto* unstaged = event.as<Event::FileUnstaged>()) {
        selectNext(unstaged->path, SourceList::staged);
    } else if (const auto* hunkUnstaged = event.as<Event::HunkUnstaged>()) {
        selectNext(hunkUnstaged->path, SourceList::staged);
    } else if (event.is<Event::FileDiscarded>() || event.is<Event::HunkDiscarded>()) {
        send([](Handler handler) { return reloadThen(handler, true, false); });
    } else if (event.is<Event::AllFilesDiscarded>()) {
        send([](Handler handler) { return reloadThen(handler, true, true); });
    } else if (event.is<Event::AllFilesStaged>() || event.is<Event::AllFilesUnstaged>()) {
        send([](Handler handler) { return reloadThen(handler, false, true); });
    } else if (event.is<Event::HunkReverted>()) {
        // Only the counts are refreshed here; the lists are not reloaded and the selection stays.
        send([](Handler handler) -> QCoro::Task<void> {
            handler->refreshLineStats();
            co_return;
        });
    } else if (event.is<Event::Committed>() || event.is<Event::Stashed>()) {
        send([](Handler handler) -> QCoro::Task<void> {
            handler->refreshLineStats();
            handler->setSelectedRow(std::nullopt);
            co_return;
        });
    }
    // Everything else is the repository event router's, or nobody's.
    emit eventRead(event);
}

// The counts and the selection are touched only after the reload has ended, and only if the
// handler survived it.
QCoro::Task<void> WorkingTreeCoordinator::reloadThen(Handler handler, bool refreshLineStats, bool clearSelection) {
    auto reload = handler->loadWorkingTree();
    co_await std::move(reload);
    if (!handler) co_return;
    if (refreshLineStats) handler->refreshLineStats();
    if (clearSelection) handler->setSelectedRow(std::nullopt);
}

QCoro::Task<void> WorkingTreeCoordinator::reloadAndSelectNext(std::string path, SourceList list, Handler handler) {
    // Returns the handler's live list through a reference to the pointer, so the handler must be
    // checked before each call that follows a wait.
    const auto read = [&handler, list]() -> const std::vector<GitFile>& {
        return list == SourceList::unstaged ? handler->unstaged() : handler->staged();
    };
    // Claimed before anything else: whether the reload finds the file or not,
    // the claim must not outlive this staging.
    const bool selectionSet = list == SourceList::unstaged && handler->claimStagingWithSelectionSet(path);
    // This must be a copy: after the reload the same call reads the new rows, and both versions
    // are needed below.
    const std::vector<GitFile> previousList = read();
    auto reload = handler->loadWorkingTree();
    co_await std::move(reload);
    if (!handler || selectionSet) co_return;
    const auto mutated = std::find_if(previousList.begin(), previousList.end(),
                                      [&path](const GitFile& file) { return file.path() == path; });
    // A file the list did not show leaves the selection to the other rules.
    if (mutated == previousList.end()) co_return;
    // If b is staged from a, b, c, the handler gets b, the old list a, b, c and the new list a, c.
    // After a single hunk, b may still be in the new list.
    handler->selectSourceListRow(*mutated, previousList, read());
}

}  // namespace nemora
