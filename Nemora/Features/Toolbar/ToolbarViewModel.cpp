/*
 * Turns a repository session into the toolbar's state and turns toolbar commands into session
 * actions. Change signals from the remote, branch, display and history objects all invalidate one
 * coalesced value, which calls `currentState` to read the session afresh and emits `stateChanged`
 * when it publishes. The single getters bypass that value and read the session directly, so they
 * can be ahead of `state()`. Commands are coroutines that await the matching action and do not
 * update the state themselves; the view learns of their effect through the observed signals.
 */
#include "Features/Toolbar/ToolbarViewModel.h"

#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/BranchManager.h"
#include "Core/Managers/CommitDisplayStore.h"
#include "Core/Managers/RemoteOperationsManager.h"
#include "Core/Services/GitActionHistory.h"

namespace nemora {

// `state_` gets a reader, a publisher and a first value. That first value calls `currentState()`
// while the object is still being constructed, which works because `session_` is declared before
// `state_` and is the only member it reads. Keep that declaration order.
ToolbarViewModel::ToolbarViewModel(RepositorySession& session, QObject* parent)
    : QObject(parent),
      session_(session),
      state_(this, [this] { return currentState(); }, [this](const ToolbarState&) { emit stateChanged(); },
             currentState()) {
    observe();
}

void ToolbarViewModel::observe() {
    auto& context = session_.context();
    // One handler serves every source below: it does not say what changed, it just marks the value
    // stale. A burst such as a finished pull touching pulling, branches and counts therefore needs
    // no merging here.
    const auto invalidate = [this] { state_.invalidate(); };
    auto& remote = context.remoteOperationsManager();
    // With `this` as the context object, Qt drops these connections when the view model is
    // destroyed, so the lambda cannot run with a dangling pointer.
    connect(&remote, &RemoteOperationsManager::isFetchingChanged, this, invalidate);
    connect(&remote, &RemoteOperationsManager::isPushingChanged, this, invalidate);
    connect(&remote, &RemoteOperationsManager::isPullingChanged, this, invalidate);
    connect(&remote, &RemoteOperationsManager::isSyncingChanged, this, invalidate);
    auto& branches = context.branchManager();
    connect(&branches, &BranchManager::branchesChanged, this, invalidate);
    connect(&branches, &BranchManager::currentBranchNameChanged, this, invalidate);
    connect(&branches, &BranchManager::upstreamsChanged, this, invalidate);
    connect(&branches, &BranchManager::aheadBehindChanged, this, invalidate);
    connect(&context, &RepositoryContext::displayInvalidated, this, invalidate);
    connect(&context.displayStore(), &CommitDisplayStore::versionChanged, this, invalidate);
    auto& history = context.actionHistory();
    // Undo and redo names are read from the history, so a change to either stack has to refresh
    // the state too.
    connect(&history, &GitActionHistory::undoStackChanged, this, invalidate);
    connect(&history, &GitActionHistory::redoStackChanged, this, invalidate);
}

bool ToolbarViewModel::isFetching() const { return session_.context().isFetching(); }
bool ToolbarViewModel::isPulling() const { return session_.context().isPulling(); }
bool ToolbarViewModel::isPushing() const { return session_.context().isPushing(); }
bool ToolbarViewModel::isSyncing() const { return session_.context().isSyncing(); }
std::optional<std::string> ToolbarViewModel::currentBranchName() const {
    return session_.context().currentBranchName();
}
BranchSyncStatus ToolbarViewModel::branchSyncStatus() const { return session_.context().branchSyncStatus(); }
// The `nemora::` qualifier is required. Inside the class the plain name finds this member, which
// takes no argument, and hides the free function that judges a status.
bool ToolbarViewModel::canPull() const { return nemora::canPull(branchSyncStatus()); }
bool ToolbarViewModel::canPush() const { return nemora::canPush(branchSyncStatus()); }
// True for exactly one status value; any other, including one where `canPush()` may also hold,
// gives false.
bool ToolbarViewModel::isAheadOfRemote() const { return branchSyncStatus() == BranchSyncStatus::ahead; }
std::int64_t ToolbarViewModel::behindCount() const { return session_.context().currentBranchBehindCount(); }
std::int64_t ToolbarViewModel::aheadCount() const { return session_.context().currentBranchAheadCount(); }
bool ToolbarViewModel::canUndo() const { return session_.context().actionHistory().canUndo(); }
bool ToolbarViewModel::canRedo() const { return session_.context().actionHistory().canRedo(); }
std::optional<QString> ToolbarViewModel::undoActionName() const {
    return session_.context().actionHistory().undoActionName();
}
std::optional<QString> ToolbarViewModel::redoActionName() const {
    return session_.context().actionHistory().redoActionName();
}

// Builds a complete snapshot from live reads and never consults `state_`, since `state_` itself
// calls this to refresh. A field added to `ToolbarState` needs a line here, and a signal in
// `observe` that announces its change, or the view would show an old value.
ToolbarState ToolbarViewModel::currentState() const {
    ToolbarState state;
    state.isFetching = isFetching();
    state.isPulling = isPulling();
    state.isPushing = isPushing();
    state.hasOrigin = session_.context().remoteOperationsManager().hasOrigin();
    state.currentBranchName = currentBranchName();
    state.syncStatus = branchSyncStatus();
    state.aheadCount = aheadCount();
    state.behindCount = behindCount();
    state.undoActionName = undoActionName();
    state.redoActionName = redoActionName();
    return state;
}

void ToolbarViewModel::toggleInspector() {
    auto& ui = session_.uiState();
    // Reads the flag and writes its opposite, so two calls in a row restore the first value.
    ui.setToggleInspector(!ui.toggleInspector());
}

// The arguments are taken by value because the coroutine can suspend and outlive the caller's
// strings. The presence of `ref` picks the action, not its content: a ref that is present but
// empty still takes the first path.
QCoro::Task<void> ToolbarViewModel::createBranch(QString name, std::optional<QString> ref) {
    auto& actions = session_.actions();
    if (ref) {
        auto creating = actions.createBranchFromCommit(name.toStdString(), ref->toStdString(), AnalyticsSource::toolbar);
        // Awaiting passes on an exception from the action, so it surfaces in the task this method
        // returned. The other commands work the same way.
        co_await std::move(creating);
    } else {
        auto creating = actions.checkoutBranch(name.toStdString(), true, AnalyticsSource::toolbar);
        co_await std::move(creating);
    }
}

QCoro::Task<void> ToolbarViewModel::createTag(QString name, QString ref, std::optional<QString> message) {
    std::optional<std::string> text;
    // An absent message stays absent rather than becoming an empty string, which keeps "no
    // message" distinguishable for the action.
    if (message) text = message->toStdString();
    auto creating = session_.actions().createTag(name.toStdString(), ref.toStdString(), text, AnalyticsSource::toolbar);
    co_await std::move(creating);
}

// This and the four commands below share one shape: start the action tagged with the toolbar as
// its source, then finish when it does.
QCoro::Task<void> ToolbarViewModel::fetch() {
    auto running = session_.actions().fetch(AnalyticsSource::toolbar);
    co_await std::move(running);
}

QCoro::Task<void> ToolbarViewModel::pull() {
    auto running = session_.actions().pull(AnalyticsSource::toolbar);
    co_await std::move(running);
}

QCoro::Task<void> ToolbarViewModel::push() {
    auto running = session_.actions().push(AnalyticsSource::toolbar);
    co_await std::move(running);
}

QCoro::Task<void> ToolbarViewModel::undo() {
    // The history decides which record is undone; the view model passes no name, so the record is
    // the one current when the command runs, not the one last shown in the tooltip.
    auto running = session_.actions().performUndo(AnalyticsSource::toolbar);
    co_await std::move(running);
}

QCoro::Task<void> ToolbarViewModel::redo() {
    auto running = session_.actions().performRedo(AnalyticsSource::toolbar);
    co_await std::move(running);
}

}  // namespace nemora
