/*
 * Builds the managers of one repository around a shared engine, loads their state and keeps the
 * history and commit rows in step with it. The wider refreshes start their reads as child tasks,
 * await them all, derive the branch lists from the refs just read, then invalidate the display
 * store and emit displayInvalidated(). Refs, HEAD and stashes are read before the history, because
 * the commit load takes the stash hashes and the tips noted after it decide whether a later
 * refresh reloads it. After an await the guard is asked before a member is touched, since the
 * context may have gone meanwhile.
 */
#include "Core/Git/RepositoryContext.h"

#include "Core/Managers/BranchManager.h"
#include "Core/Managers/CommitDisplayStore.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/ConflictManager.h"
#include "Core/Managers/RefManager.h"
#include "Core/Managers/RefOperationTracker.h"
#include "Core/Managers/RemoteOperationsManager.h"
#include "Core/Managers/StashManager.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/GitActionHistory.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"

#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>

#include <algorithm>
#include <exception>
#include <unordered_set>
#include <vector>

namespace nemora {

namespace {

// A floor for the reload in refreshCommits(): with 120 commits loaded it asks for 500, with 1800
// loaded it asks for 1800, so a refresh does not shorten a list that was scrolled further.
constexpr std::int64_t minimumCommitReload = 500;

// Awaits every child in order and rethrows the first failure met, after the
// rest ended: none of them is left running behind the caller's back.
QCoro::Task<std::vector<bool>> awaitInOrder(std::vector<QCoro::Task<bool>> children) {
    // One flag per child, in the order given, so a caller can read a result by its position. QCoro
    // tasks start as soon as they are created, so the children already run side by side and this
    // loop only collects them.
    std::vector<bool> results;
    std::exception_ptr failure;
    for (auto& child : children) {
        bool changed = false;
        try {
            changed = co_await std::move(child);
        } catch (...) {
            // First by position, not by time: if the second child fails late and the fourth early,
            // the second one's exception is rethrown and the fourth one's is dropped.
            if (!failure) failure = std::current_exception();
        }
        results.push_back(changed);
    }
    if (failure) std::rethrow_exception(failure);
    co_return results;
}

// Cherry-pick, revert and rebase can skip the stopped step; a merge cannot.
bool canSkip(kelvane::ConflictOperation operation) {
    // Written as an exclusion, so an operation added to the enum later counts as skippable until
    // it is named here.
    return operation != kelvane::ConflictOperation::merge;
}

}  // namespace

RepositoryContext::RepositoryContext(std::filesystem::path repoURL, GitHubAuthManaging& authManager,
                                     CrashReporting& crashReporter, QObject* parent)
    : RepositoryContext(kelvane::RepositoryLocation{std::move(repoURL), std::nullopt}, authManager, crashReporter,
                        parent) {}

RepositoryContext::RepositoryContext(const kelvane::RepositoryLocation& location, GitHubAuthManaging& authManager,
                                     CrashReporting& crashReporter, QObject* parent)
    : RepositoryContext(std::make_shared<kelvane::GitRepository>(
                            location, std::make_shared<kelvane::ObjectCache>(cacheMaxObjects, cacheMaxMemory)),
                        location.workTree, authManager, crashReporter, Clock::steady(), parent) {
    // A delegating constructor can have no member initialisers of its own, so the git folder is
    // set here, once the managers exist, and passed on to the one that needs it.
    gitDirectory_ = location.gitDirectory;
    if (gitDirectory_) remoteOperationsManager_->setGitDirectory(*gitDirectory_);
}

// Members are built in the header's declaration order, whatever the order of this list. The
// tracker and the action history come before the managers that take them, the conflict manager
// before the working tree manager, and the branch manager before the commit manager. The display
// store comes last because it gets this object as its source, and those queries dereference the
// managers.
RepositoryContext::RepositoryContext(std::shared_ptr<kelvane::GitRepositoryProtocol> repository,
                                     std::filesystem::path repoURL, GitHubAuthManaging& authManager,
                                     CrashReporting& crashReporter, Clock& clock, QObject* parent)
    : QObject(parent),
      repoURL_(std::move(repoURL)),
      authManager_(authManager),
      repository_(std::move(repository)),
      engine_(repository_, this),
      actionHistory_(std::make_unique<GitActionHistory>()),
      refOperations_(std::make_unique<RefOperationTracker>()),
      remoteOperationsManager_(std::make_unique<RemoteOperationsManager>(repository_, repoURL_, authManager,
                                                                         crashReporter, *refOperations_, clock)),
      conflictManager_(std::make_unique<ConflictManager>(repository_)),
      refManager_(std::make_unique<RefManager>(repository_, actionHistory_.get())),
      stashManager_(std::make_unique<StashManager>(repository_, actionHistory_.get())),
      // The commit manager's undo entries move the branch back through it.
      branchManager_(std::make_unique<BranchManager>(repository_, actionHistory_.get())),
      commitManager_(std::make_unique<CommitManager>(repository_, actionHistory_.get(), branchManager_.get())),
      workingTreeManager_(std::make_unique<WorkingTreeManager>(repository_, repoURL_, conflictManager_.get(),
                                                               actionHistory_.get())),
      displayStore_(std::make_unique<CommitDisplayStore>(static_cast<const CommitDisplaySource&>(*this))) {
    // The remote operations manager is built before the branch and ref managers, so it gets their
    // pointers here and not through its constructor.
    remoteOperationsManager_->setBranchManager(branchManager_.get());
    remoteOperationsManager_->setRefManager(refManager_.get());
    // The manager is ours: it calls these only while it, and so this, exists.
    remoteOperationsManager_->setRefreshRefs([this] { return refreshRefsAfterRemoteWork(); });
    remoteOperationsManager_->setRefreshCommits([this] { return refreshCommits(); });
}

RepositoryContext::~RepositoryContext() {
    // Cancelled while the managers still stand: the tag-name load works on the ref manager and
    // reports its failures to the remote operations manager.
    cancelBackgroundWork();
    // The display store reads the managers until it goes.
    displayStore_.reset();
}

QCoro::Task<void> RepositoryContext::refreshRefsAfterRemoteWork() {
    LifetimeGuard guard(this);
    auto refreshing = refreshBranches();
    co_await std::move(refreshing);
    // A change that refreshBranches() found has been announced by now, so displayInvalidated() can
    // come twice for one remote operation.
    guard.throwIfGone();
    // After remote work the refs go every time, changed or not.
    invalidateRefsAndBranches();
}

// loads

QCoro::Task<void> RepositoryContext::loadInitialData(std::int64_t commitLimit) {
    LifetimeGuard guard(this);
    // Before any read: git names paths from the top of the work tree, and
    // every list, diff and discard joins them to this folder.
    co_await engine_.call(&kelvane::WorkingTreeReadable::requireWorkTreeTop);
    // No child exists yet, so an exception from the check above leaves before any load has
    // started.
    guard.throwIfGone();
    // Started together: each child's git runs while the others' do.
    std::vector<QCoro::Task<bool>> children;
    // The order here decides which failure the caller sees: if the working tree and the refs both
    // fail, the working tree's exception is thrown. Stashes and commits share one child because
    // the second needs the first.
    children.push_back(loadStashesThenCommits(commitLimit));
    children.push_back(refreshWorkingTree());
    children.push_back(refManager_->loadRefs());
    children.push_back(branchManager_->loadHEAD());
    children.push_back(branchManager_->reloadBranchSyncState());
    auto all = awaitInOrder(std::move(children));
    co_await std::move(all);
    guard.throwIfGone();

    // Needs the refs that loadRefs() has just read, so it cannot join the children above. Its
    // result is ignored, since the first load publishes in any case.
    branchManager_->updateBranches(refManager_->refsByCommit());
    noteHistoryTips();
    invalidateRefsAndBranches();
    // Last and not awaited: the initial load ends without waiting for the tag names, and their
    // failure does not fail it.
    startRemoteTagNameLoad();
}

QCoro::Task<bool> RepositoryContext::loadStashesThenCommits(std::int64_t commitLimit) {
    LifetimeGuard guard(this);
    auto stashes = stashManager_->loadStashes();
    co_await std::move(stashes);
    guard.throwIfGone();
    // Called only after the stash load ended, so that stashRefs() gives the fresh hashes. The flag
    // returned speaks for the commits alone; whether the stash list changed is not passed on.
    auto commits = commitManager_->loadCommits(commitLimit, stashRefs());
    co_return co_await std::move(commits);
}

void RepositoryContext::startRemoteTagNameLoad() {
    // The tracker and the load get the same token, which is how cancelBackgroundWork() reaches a
    // task nobody awaits.
    base::CancellationToken token;
    backgroundTasks_.track(token);
    // The load keeps the names it had on any failure; a cancellation means
    // the repository closed.
    startDetached(this, loadRemoteTagNames(token), logUnexpectedFailure);
}

QCoro::Task<void> RepositoryContext::loadRemoteTagNames(base::CancellationToken token) {
    // Background work that origin turned away waits for the user's next
    // successful remote operation.
    if (token.isCancelled() || remoteOperationsManager_->isBackgroundWorkPaused()) co_return;
    LifetimeGuard guard(this);
    // The exception is parked so that success and failure both pass the guard before the remote
    // operations manager is touched.
    std::exception_ptr failure;
    try {
        auto loading = refManager_->loadRemoteTagNames(token);
        co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    guard.throwIfGone();
    if (!failure) co_return;
    // A cancellation is passed on and not noted as a background failure. Other failures are noted
    // below and end the task normally, so the detached task's failure handler does not see them.
    if (isCancellation(failure)) std::rethrow_exception(failure);
    remoteOperationsManager_->noteBackgroundFailure(failure);
}

QCoro::Task<void> RepositoryContext::refreshBranches() {
    LifetimeGuard guard(this);
    std::vector<QCoro::Task<bool>> children;
    children.push_back(refManager_->loadRefs());
    children.push_back(branchManager_->loadHEAD());
    children.push_back(branchManager_->reloadBranchSyncState());
    auto all = awaitInOrder(std::move(children));
    const std::vector<bool> changed = co_await std::move(all);
    guard.throwIfGone();

    const bool branchesChanged = branchManager_->updateBranches(refManager_->refsByCommit());
    // One true flag is enough: with refs, HEAD and sync state giving false, true, false, the rows
    // are told to read again even if the branch lists stayed the same.
    if (branchesChanged || std::find(changed.begin(), changed.end(), true) != changed.end()) {
        invalidateRefsAndBranches();
    }
}

QCoro::Task<void> RepositoryContext::refreshCommits() {
    LifetimeGuard guard(this);
    const auto loaded = static_cast<std::int64_t>(commitManager_->commitIDs().size());
    // The stash hashes are those last read. Nothing here reloads the stash list, so a caller that
    // expects it to have moved must load it first.
    auto load = commitManager_->loadCommits(std::max(minimumCommitReload, loaded), stashRefs());
    const bool changed = co_await std::move(load);
    guard.throwIfGone();
    // Noted even when the reload reports no change. Otherwise a tip beyond the loaded commits
    // would go on counting as new, and each later check would reload the history again.
    noteHistoryTips();
    if (changed) invalidateCommits();
}

QCoro::Task<void> RepositoryContext::refreshRefsMovedOutside() {
    LifetimeGuard guard(this);
    // Awaited on its own before the children are created: they start at once, and loadRefs() could
    // otherwise still read the cached refs.
    auto drop = engine_.call(&kelvane::RefReadable::dropCachedRefs);
    co_await std::move(drop);
    guard.throwIfGone();
    std::vector<QCoro::Task<bool>> children;
    children.push_back(refManager_->loadRefs());
    children.push_back(branchManager_->loadHEAD());
    children.push_back(stashManager_->loadStashes());
    children.push_back(branchManager_->reloadBranchSyncState());
    auto all = awaitInOrder(std::move(children));
    const std::vector<bool> changed = co_await std::move(all);
    guard.throwIfGone();

    const bool branchesChanged = branchManager_->updateBranches(refManager_->refsByCommit());
    // The indexes follow the order of the pushes above: 0 refs, 1 HEAD, 2 stashes, 3 sync state.
    // Reordering the children means changing these too. If only 3 is true, the rows are refreshed
    // but that flag does not cause a history reload; if only 2 is true, the stashes are
    // invalidated and the history reloads.
    const bool refsMoved = changed[0] || changed[1];
    const bool stashesChanged = changed[2];
    if (branchesChanged || refsMoved || changed[3]) invalidateRefsAndBranches();
    if (stashesChanged) invalidateStashes();
    // What the window already shows (its own operation, published by the
    // router) needs no history reload; anything else does, with the stash
    // list read first so that its entries' internal commits stay hidden. A
    // tip the history never saw counts too: the router may have published
    // the refs of a terminal commit with an operation of the window's own
    // that reloads no history (a tag).
    if (!refsMoved && !stashesChanged && !historyLacksANewTip()) co_return;
    auto commits = refreshCommits();
    co_await std::move(commits);
}

QCoro::Task<void> RepositoryContext::refreshAfterFetch() {
    LifetimeGuard guard(this);
    auto refs = refManager_->loadRefs();
    const bool refsChanged = co_await std::move(refs);
    guard.throwIfGone();
    // The second test catches refs that another refresh had already loaded: loadRefs() then
    // reports no change, although the history may still lack their commits.
    if (!refsChanged && !historyLacksANewTip()) co_return;
    // Its own ref read finds them loaded already, so the display data is
    // published here whatever it reports.
    auto branches = refreshBranches();
    co_await std::move(branches);
    guard.throwIfGone();
    invalidateRefsAndBranches();
    auto commits = refreshCommits();
    co_await std::move(commits);
}

QCoro::Task<void> RepositoryContext::refreshStashes() {
    LifetimeGuard guard(this);
    auto load = stashManager_->loadStashes();
    const bool changed = co_await std::move(load);
    guard.throwIfGone();
    // The commit list is left alone: stash commits come and go through the
    // engine's events.
    if (changed) invalidateStashes();
}

// Leaves the display store alone and emits nothing; the caller gets the changed flag and decides
// what follows.
QCoro::Task<bool> RepositoryContext::refreshWorkingTree() { return workingTreeManager_->loadWorkingTree(); }

void RepositoryContext::cancelBackgroundWork() {
    backgroundTasks_.cancelAll();
}

std::vector<std::string> RepositoryContext::currentTips() const {
    std::vector<std::string> tips = refManager_->refsByCommit().commits();
    // HEAD often names the same commit as a branch, so the list may hold duplicates. They vanish
    // in the set noteHistoryTips() builds and cost historyLacksANewTip() only a second lookup.
    // Without a HEAD hash nothing is added.
    if (const auto& head = branchManager_->currentBranchHash()) tips.push_back(*head);
    for (const auto& stash : stashManager_->stashes()) tips.push_back(stash.hash);
    return tips;
}

void RepositoryContext::noteHistoryTips() {
    // Refs are read before the history, so a tip noted here is in the
    // history unless it lies beyond the loaded commits.
    const auto tips = currentTips();
    // Replaces the whole set, so tips that no ref, HEAD or stash names any longer are forgotten.
    tipsAtHistoryLoad_ = std::unordered_set<std::string>(tips.begin(), tips.end());
}

bool RepositoryContext::historyLacksANewTip() const {
    const auto& commits = commitManager_->commitIndex();
    for (const auto& tip : currentTips()) {
        // Both tests are needed. With 500 commits loaded, an old branch whose tip would be the
        // 900th is missing from the index but was noted at the last load, so it does not count. A
        // commit just made in a terminal is in neither and gives true.
        if (!commits.contains(tip) && !tipsAtHistoryLoad_.contains(tip)) return true;
    }
    return false;
}

std::vector<std::string> RepositoryContext::stashRefs() const {
    std::vector<std::string> ids;
    ids.reserve(stashManager_->stashes().size());
    // These are the commit hashes of the entries, which is also how currentTips() names them.
    for (const auto& stash : stashManager_->stashes()) ids.push_back(stash.hash);
    return ids;
}

// invalidation

void RepositoryContext::invalidateRefsAndBranches() {
    // The stale data goes before the signal, here and in the two methods below: directly connected
    // slots run inside the emit and may read the rows' data at once.
    displayStore_->invalidateRefsAndBranches();
    announceDisplayInvalidation();
}

void RepositoryContext::invalidateCommits() {
    displayStore_->invalidateCommits();
    announceDisplayInvalidation();
}

void RepositoryContext::invalidateStashes() {
    displayStore_->invalidateStashes();
    announceDisplayInvalidation();
}

void RepositoryContext::announceDisplayInvalidation() {
    emit displayInvalidated();
}

// queries

std::optional<std::string> RepositoryContext::currentBranchName() const {
    const auto& lists = branchManager_->branches();
    // There is no name before the lists have first loaded, nor when they hold no current branch,
    // as with a detached HEAD. Callers treat both cases alike.
    if (!lists) return std::nullopt;
    return lists->current;
}

const std::optional<kelvane::Branches>& RepositoryContext::branches() const { return branchManager_->branches(); }

bool RepositoryContext::hasChanges() const { return workingTreeManager_->hasChanges(); }

// Put together afresh on each call from the conflict and working tree managers, so it is as
// current as their last load. currentOperation() and canContinueOperation() each build a whole
// state to read one field of it.
ConflictState RepositoryContext::conflictState() const {
    ConflictState state;
    state.operation = conflictManager_->currentOperation();
    state.hasUnmergedFiles = workingTreeManager_->hasUnmergedFiles();
    state.canContinue = conflictManager_->canContinueOperation();
    state.rebaseHeadName = conflictManager_->rebaseHeadName();
    state.rebaseOnto = conflictManager_->rebaseOnto();
    state.theirsBranchName = conflictManager_->theirsBranchName();
    return state;
}

bool RepositoryContext::isEmptyStop() const {
    const auto operation = currentOperation();
    if (!operation) return false;
    if (!canSkip(*operation)) return false;
    if (!canContinueOperation()) return false;
    // Between two steps of a sequence nothing is stopped, so nothing to skip.
    if (conflictManager_->isBetweenSteps()) return false;
    // For example, a cherry-pick whose conflict was resolved to what HEAD already holds can
    // continue, is not between steps and has nothing staged, so this gives true. The same
    // situation in a merge has already returned false at canSkip().
    return workingTreeManager_->staged().empty();
}

bool RepositoryContext::isPushing() const { return remoteOperationsManager_->isPushing(); }
bool RepositoryContext::isPulling() const { return remoteOperationsManager_->isPulling(); }
bool RepositoryContext::isFetching() const { return remoteOperationsManager_->isFetching(); }
bool RepositoryContext::isSyncing() const { return remoteOperationsManager_->isSyncing(); }

BranchSyncStatus RepositoryContext::branchSyncStatus() const {
    const auto branch = currentBranchName();
    if (!branch) return BranchSyncStatus::synced;
    return branchSyncStatus(*branch);
}

std::int64_t RepositoryContext::currentBranchAheadCount() const {
    const auto branch = currentBranchName();
    // Zero without a current branch, which agrees with the synced status given above for the same
    // case.
    return branch ? displayStore_->aheadCount(*branch) : 0;
}

std::int64_t RepositoryContext::currentBranchBehindCount() const {
    const auto branch = currentBranchName();
    return branch ? displayStore_->behindCount(*branch) : 0;
}

BranchSyncStatus RepositoryContext::branchSyncStatus(const std::string& branch) const {
    return displayStore_->branchSyncStatus(branch);
}

const CommitDisplayPayload& RepositoryContext::commitDisplayPayload(const kelvane::Commit& commit) const {
    return displayStore_->payload(commit);
}

CommitContext RepositoryContext::resolveCommitContext(const std::string& ref, const CommitContextSource& source) const {
    return displayStore_->resolveCommitContext(ref, source);
}

// display source

const kelvane::RefsByCommit& RepositoryContext::refsByCommit() const { return refManager_->refsByCommit(); }
bool RepositoryContext::hasRemoteTag(const std::string& name) const { return refManager_->hasRemoteTag(name); }
// The reference leads to data the branch manager owns, so whoever keeps it must go before that
// manager does.
const CommitDisplaySource::Upstreams& RepositoryContext::upstreams() const { return branchManager_->upstreams(); }
const CommitDisplaySource::AheadBehindCounts& RepositoryContext::aheadBehind() const {
    return branchManager_->aheadBehind();
}
bool RepositoryContext::isDetachedHead(const std::string& commitId) const {
    return branchManager_->isDetachedHead(commitId);
}
const std::vector<kelvane::Stash>& RepositoryContext::stashes() const { return stashManager_->stashes(); }
// These queries show a reload as soon as the manager has it, while the rows hear of it only
// through the invalidate call that follows.
bool RepositoryContext::isStashCommit(const std::string& commitId) const {
    return stashManager_->isStashCommit(commitId);
}

}  // namespace nemora
