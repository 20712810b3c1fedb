/*
 * Runs branch operations through the asynchronous engine and keeps the cached HEAD, branch lists,
 * upstreams and counts, signalling when a cached value changes. Undoable operations read the
 * commit to go back to, run the command, then record an undo bound weakly to the manager if
 * canRecord() still allows it. A switch with uncommitted changes goes through switchCarrying(),
 * which lets git take them along or, once confirmed, moves them through a stash; carry() repeats a
 * request with that confirmation. updateBranches() copies the branch name that loadHEAD() cached,
 * so HEAD has to be loaded first.
 */
#include "Core/Managers/BranchManager.h"

#include "Core/Managers/BranchError.h"
#include "Core/Managers/UndoError.h"
#include "Core/Services/GitActionHistory.h"
#include "Core/Utilities/Localized.h"
#include "Core/Utilities/Observable.h"

#include <kelvane/GitCommand/GitError.h>

#include <exception>
#include <functional>
#include <string_view>
#include <utility>

namespace nemora {

namespace {

using kelvane::GitCommand;
using kelvane::GitEvent;
QString branchText(const std::string& value) {
    return QString::fromStdString(value);
}

// git's refusal to switch over uncommitted changes (tracked or untracked) it
// would overwrite, as the engine classified it.
bool refusedOverLocalChanges(const kelvane::GitError& error) {
    return error.kind() == kelvane::GitError::Case::localChangesWouldBeOverwritten;
}

GitEvent switchedTo(const std::string& name) {
    return GitEvent{GitEvent::BranchChanged{name}};
}

// What the user is told of a failure: git's words as the engine put them.
QString failureText(const std::exception_ptr& failure) {
    // An exception_ptr can be looked into only by rethrowing it, and it must hold something:
    // rethrowing a null one is undefined. What does not derive from std::exception gives the empty
    // text.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    } catch (...) {
    }
    return {};
}

}  // namespace

// Members are initialised in the order the class declares them, so repository_ has to be declared
// ahead of engine_, which takes the pointer by move. The history may be null; nothing is recorded
// then.
BranchManager::BranchManager(std::shared_ptr<kelvane::GitRepositoryProtocol> repository,
                             GitActionHistory* actionHistory, QObject* parent)
    : QObject(parent), repository_(repository), actionHistory_(actionHistory), engine_(std::move(repository), this) {}

// Undo and redo run the same public methods as the user does, so recording has to be off
// meanwhile, or an undo would record an action of its own. Callers that await again after this
// test repeat it, since the answer can change while they are suspended.
bool BranchManager::canRecord() const {
    return actionHistory_ && !actionHistory_->isPerformingUndoRedo();
}

QCoro::Task<std::optional<std::string>> BranchManager::readHEAD() {
    // Past the engine's cache: a commit made in a terminal must be seen.
    co_return co_await engine_.call(&kelvane::RefReadable::resolveCommit, std::string("HEAD"));
}

QCoro::Task<bool> BranchManager::isWorkingTreeDirty() {
    const kelvane::WorkingTreeStatus status = co_await engine_.call(&kelvane::WorkingTreeReadable::getWorkingTreeStatus);
    co_return !status.files().empty();
}

// Hands the commands to the engine as one unit together with the event to publish at the end.
// Without an event the run is quiet; without commands just the event goes out. Failures are thrown
// to the caller.
QCoro::Task<void> BranchManager::runWorkflow(std::optional<std::string> name, std::vector<GitCommand> commands,
                                             std::optional<GitEvent> onComplete) {
    const kelvane::GitWorkflow workflow{std::move(name), std::move(commands), std::move(onComplete)};
    co_await engine_.call(&kelvane::GitRepositoryProtocol::executeWorkflow, workflow);
}

// Unconfirmed, the plain switch is tried and a refusal over local changes becomes
// CarryError::wouldConflict, which takes the request along so that carry() can be given it later.
// Confirmed, the stash route is taken at once, without trying the plain switch first.
QCoro::Task<void> BranchManager::switchCarrying(CarryRequest request, std::vector<GitCommand> commands,
                                                bool carryConfirmed) {
    if (carryConfirmed) {
        co_await switchThroughStash(std::move(request), std::move(commands));
        co_return;
    }
    // git takes the changes along itself, staged and unstaged apart, or
    // refuses having changed nothing.
    bool refused = false;
    try {
        // Built from a copy of the name, as the request is still needed whole for the error below.
        GitEvent done = switchedTo(request.name);
        co_await runWorkflow(std::nullopt, std::move(commands), std::move(done));
    } catch (const kelvane::GitError& error) {
        if (!refusedOverLocalChanges(error)) throw;
        refused = true;
    }
    if (refused) throw CarryError::wouldConflict(std::move(request));
}

// Puts the changes in a stash, switches, and applies the stash again whether or not the switch
// worked. With the changes back, the result is that of the switch: its event or its own failure.
// With the changes not cleanly back, the entry is not dropped and the method throws notSwitched or
// keptInStash, depending on whether the switch failed.
QCoro::Task<void> BranchManager::switchThroughStash(CarryRequest request, std::vector<GitCommand> commands) {
    // Stash, switch and apply are one switch to the window: their steps
    // publish nothing, and the end publishes one event, as a plain switch does.
    const std::optional<GitEvent> quietly;
    // Read before anything runs, so that announceFailedSwitch() can tell whether a failed switch
    // moved HEAD all the same.
    const HeadPlace headBefore = co_await readHeadPlace();
    // A push with nothing to save makes no entry: popping then would take an
    // older stash of the user's, so the entry is recognised by its commit.
    const std::optional<std::string> stashBefore = co_await stashTip();
    {
        std::vector<GitCommand> stash;
        stash.emplace_back(GitCommand::StashPush{std::nullopt});
        co_await runWorkflow(std::nullopt, std::move(stash), quietly);
    }
    const std::optional<std::string> stashAfter = co_await stashTip();
    // With tip A before the push, A afterwards means nothing was saved and B means a new entry. No
    // tip before and B afterwards is a first stash; no tip afterwards counts as nothing saved.
    const bool stashed = stashAfter && stashAfter != stashBefore;

    std::exception_ptr switchFailure;
    try {
        co_await runWorkflow(std::nullopt, std::move(commands), quietly);
    } catch (...) {
        // Kept instead of thrown: the changes have to come out of the stash first. A handler
        // cannot contain co_await either, so that work has to follow it.
        switchFailure = std::current_exception();
    }
    // Nothing was put aside, so there is nothing to give back and the switch alone decides the
    // outcome.
    if (!stashed) {
        if (switchFailure) std::rethrow_exception(switchFailure);
        co_await announceSwitch(request.name);
        co_return;
    }

    // Taken back by its commit, not its place: a stash made in a terminal
    // meanwhile is newest now. Applied, it leaves the list the same way.
    bool restored = true;
    try {
        std::vector<GitCommand> apply;
        // The flag asks for `--index`, so that what was staged comes back staged and not mixed
        // with the rest.
        apply.emplace_back(GitCommand::StashApply{*stashAfter, true});
        co_await runWorkflow(std::nullopt, std::move(apply), quietly);
    } catch (const kelvane::GitError&) {
        restored = false;
    }
    // Applying keeps the entry in the list, so it is dropped separately, and only after an apply
    // without error. Until then the entry is what the changes can be recovered from.
    if (restored) {
        try {
            co_await engine_.call(&kelvane::StashWritable::stashDrop, *stashAfter);
        } catch (const kelvane::GitError&) {
            // Dropped in a terminal already: nothing is left to take away.
        }
    }
    // Nothing moved: the changes are back where they were.
    if (switchFailure && restored) std::rethrow_exception(switchFailure);
    // A failed switch with restored changes was rethrown just above, so here the switch is known
    // to have worked.
    if (restored) {
        co_await announceSwitch(request.name);
        co_return;
    }

    // `--index` refuses, changing nothing, where the staged part does not
    // apply; a plain apply then merges what it can and marks the rest.
    if (!co_await isWorkingTreeDirty()) {
        // On a clean tree the first apply left nothing behind, so a second one cannot pile onto
        // its leftovers. Its error is swallowed because the entry was not dropped and one of the
        // two errors below is thrown in either case.
        try {
            std::vector<GitCommand> apply;
            apply.emplace_back(GitCommand::StashApply{*stashAfter});
            co_await runWorkflow(std::nullopt, std::move(apply), quietly);
        } catch (const kelvane::GitError&) {
        }
    }
    // Neither the switch nor the clean apply worked. The event is published before the throw,
    // since nothing here runs after it.
    if (switchFailure) {
        co_await announceFailedSwitch(headBefore, *stashAfter);
        throw CarryError::notSwitched(std::move(request), failureText(switchFailure));
    }
    // The switch itself worked, so it is published like any other, although the method then ends
    // with an error about the changes.
    co_await announceSwitch(request.name);
    throw CarryError::keptInStash(std::move(request));
}

// Publishes what a failed switch left behind: a Stashed event when HEAD is where it was, or a
// branch change when it moved despite the failure. Only one event is sent, so a move takes
// precedence over the stash.
QCoro::Task<void> BranchManager::announceFailedSwitch(HeadPlace before, std::string stash) {
    const HeadPlace after = co_await readHeadPlace();
    GitEvent happened{GitEvent::Stashed{std::move(stash)}};
    // The event is named after the branch, else the commit, else the word HEAD. Going from branch
    // main at A to no branch at B announces B.
    if (after != before) happened = switchedTo(after.first.value_or(after.second.value_or(std::string("HEAD"))));
    std::vector<GitCommand> none;
    co_await runWorkflow(std::nullopt, std::move(none), std::move(happened));
}

// Branch and commit are compared as a pair because neither is enough alone: two branches can sit
// on the same commit, and one branch can move to another commit.
QCoro::Task<BranchManager::HeadPlace> BranchManager::readHeadPlace() {
    std::optional<std::string> branch = co_await engine_.call(&kelvane::CommitReadable::getHEADBranch);
    std::optional<std::string> commit = co_await readHEAD();
    co_return HeadPlace{std::move(branch), std::move(commit)};
}

QCoro::Task<void> BranchManager::announceSwitch(std::string name) {
    // No command: the engine drops what it cached and publishes the event.
    std::vector<GitCommand> none;
    GitEvent done = switchedTo(name);
    co_await runWorkflow(std::nullopt, std::move(none), std::move(done));
}

// refs/stash names the newest entry, so reading it before and after a push shows whether the push
// added one. A GitError is taken as having no stash.
QCoro::Task<std::optional<std::string>> BranchManager::stashTip() {
    try {
        co_return co_await engine_.call(&kelvane::RefReadable::resolveCommit, std::string("refs/stash"));
    } catch (const kelvane::GitError&) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> BranchManager::loadHEAD() {
    // Both reads run at once; a failure of either is rethrown after both ended.
    auto nameTask = engine_.call(&kelvane::CommitReadable::getHEADBranch);
    auto headTask = engine_.call(&kelvane::CommitReadable::getHEAD);
    std::optional<std::string> name;
    std::optional<std::string> head;
    std::exception_ptr failure;
    try {
        name = co_await std::move(nameTask);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        head = co_await std::move(headTask);
    } catch (...) {
        // If both reads fail, the failure of the name read is the one reported.
        if (!failure) failure = std::current_exception();
    }
    // Thrown before anything is assigned, so a failed read leaves both cached values as they were
    // and sends no signal.
    if (failure) std::rethrow_exception(failure);

    bool changed = false;
    // The values are assigned and signalled one after the other: a slot called directly by
    // currentBranchNameChanged still finds the previous hash.
    if (assignIfChanged(currentBranchName_, std::move(name))) {
        changed = true;
        emit currentBranchNameChanged();
    }
    if (assignIfChanged(currentBranchHash_, std::move(head))) {
        changed = true;
        emit currentBranchHashChanged();
    }
    co_return changed;
}

// Both maps are built anew, so a branch that no longer appears in the answer drops out of them. On
// a GitError the old maps stay and the result is false, the same as when nothing changed.
QCoro::Task<bool> BranchManager::reloadBranchSyncState() {
    std::unordered_map<std::string, kelvane::BranchSyncState> states;
    try {
        states = co_await engine_.call(&kelvane::BranchReadable::getBranchSyncState);
    } catch (const kelvane::GitError&) {
        co_return false;
    }
    Upstreams upstreams;
    AheadBehindCounts counts;
    for (const auto& [branch, state] : states) {
        upstreams.emplace(branch, state.upstream);
        // Only branches out of step get an entry: 2 ahead and 0 behind is stored, 0 and 0 is not.
        // A missing count therefore does not tell a level branch from one absent from the answer.
        if (state.aheadBehind.ahead != 0 || state.aheadBehind.behind != 0) counts.emplace(branch, state.aheadBehind);
    }
    bool changed = false;
    if (assignIfChanged(upstreams_, std::move(upstreams))) {
        changed = true;
        emit upstreamsChanged();
    }
    if (assignIfChanged(aheadBehind_, std::move(counts))) {
        changed = true;
        emit aheadBehindChanged();
    }
    co_return changed;
}

// Sorts the refs into local and remote branches and passes over every other type. The lists are
// compared whole, current name included, so a switch between two existing branches counts as a
// change too.
bool BranchManager::updateBranches(const kelvane::RefsByCommit& refsByCommit) {
    kelvane::Branches branches;
    for (const auto& [commit, refs] : refsByCommit) {
        for (const auto& ref : refs) {
            if (ref.type == kelvane::RefType::localBranch) branches.local.push_back(ref.toGitRef());
            else if (ref.type == kelvane::RefType::remoteBranch) branches.remote.push_back(ref.toGitRef());
        }
    }
    branches.current = currentBranchName_;
    if (!assignIfChanged(branches_, std::move(branches))) return false;
    emit branchesChanged();
    return true;
}

// Answers from the cache where it can; otherwise it asks the engine and stores the answer, so a
// mere lookup can emit upstreamsChanged. A branch without an upstream is not stored and is asked
// about again next time. A GitError reads as no upstream.
QCoro::Task<std::optional<kelvane::Upstream>> BranchManager::upstream(std::string branch) {
    // A copy: co_return hands its operand to the promise as an rvalue, which
    // would leave the cached entry moved from (an empty remote and branch).
    if (auto found = upstreams_.find(branch); found != upstreams_.end()) {
        co_return std::optional<kelvane::Upstream>(found->second);
    }
    std::optional<kelvane::Upstream> upstream;
    try {
        upstream = co_await engine_.call(&kelvane::BranchReadable::getUpstream, std::optional<std::string>(branch));
    } catch (const kelvane::GitError&) {
        co_return std::nullopt;
    }
    if (!upstream) co_return std::nullopt;
    // Another read may have filled the entry meanwhile; only a real change signals.
    auto [entry, inserted] = upstreams_.try_emplace(branch, *upstream);
    // From here on `inserted` stands for any change of the map: an equal entry that arrived during
    // the await leaves it false.
    if (!inserted && entry->second != *upstream) {
        entry->second = *upstream;
        inserted = true;
    }
    if (inserted) emit upstreamsChanged();
    co_return upstream;
}

// With a branch checked out the answer is false even for that branch's own tip. While no branch
// list is loaded, the cached hash alone decides.
bool BranchManager::isDetachedHead(const std::string& commitId) const {
    if (branches_ && branches_->current) return false;
    return currentBranchHash_ && *currentBranchHash_ == commitId;
}

// Tells whether the cached upstreams hold the branch, without asking git; it is as current as the
// last reload or upstream() lookup.
bool BranchManager::hasRemoteBranch(const std::string& branch) const {
    return upstreams_.contains(branch);
}

QCoro::Task<void> BranchManager::checkoutBranch(std::string name, bool createNew, bool carryConfirmed) {
    // Copied before the first await, because the switch can bring reloads that replace the cached
    // values.
    const std::optional<std::string> previousBranch = branches_ ? branches_->current : std::nullopt;
    const std::optional<std::string> previousCommit = currentBranchHash_;

    if (co_await isWorkingTreeDirty()) {
        // Lists and events are named before the await: g++ 12 mishandles
        // braced temporaries inside one.
        std::vector<GitCommand> commands;
        commands.emplace_back(GitCommand::Checkout{name, createNew});
        CarryRequest request{createNew ? CarryRequest::Kind::createBranch : CarryRequest::Kind::checkout, name, {}};
        co_await switchCarrying(std::move(request), std::move(commands), carryConfirmed);
    } else {
        co_await engine_.call(&kelvane::BranchWritable::checkoutBranch, name, createNew);
    }

    if (!canRecord()) co_return;
    // The undo returns to the branch if there was one, otherwise to the commit of a detached HEAD.
    // With neither known it has nowhere to switch back to.
    const std::optional<std::string> previous = previousBranch ? previousBranch : previousCommit;
    GitActionRecord record;
    if (createNew) {
        // The tip right after creation is what the undo compares with later; without it no undo is
        // recorded.
        const std::optional<std::string> created = co_await branchTip(name);
        if (!created || !canRecord()) co_return;
        record.name = Localized(QStringLiteral("gitAction.createBranch"), name);
        // The captures of a coroutine lambda live in the closure, not in the coroutine's frame, so
        // the closure must stay alive until the task it returned has ended.
        record.undoOperation = weakly(this, [previous, name, created](BranchManager& manager) -> QCoro::Task<void> {
            // Commits made on the branch since would go with it.
            const std::optional<std::string> tip = co_await manager.branchTip(name);
            if (tip != created) throw UndoError::headMoved();
            // The order matters: git does not delete the branch that is checked out.
            if (previous) co_await manager.checkoutBranch(*previous, false);
            co_await manager.deleteBranch(name);
        });
    } else {
        record.name = Localized(QStringLiteral("gitAction.checkout"), name);
        // A plain switch adds and drops no commits, so undo and redo need no check of a tip.
        record.undoOperation = weakly(this, [previous](BranchManager& manager) -> QCoro::Task<void> {
            if (previous) co_await manager.checkoutBranch(*previous, false);
        });
        record.redoOperation = weakly(this, [name](BranchManager& manager) -> QCoro::Task<void> {
            co_await manager.checkoutBranch(name, false);
        });
    }
    actionHistory_->record(std::move(record));
}

// Creates the branch at the given commit and switches to it. The commit travels in the request as
// its start point, so that carry() can repeat the same creation. Neither route records an undo.
QCoro::Task<void> BranchManager::createBranchFromCommit(std::string name, std::string commit, bool carryConfirmed) {
    const bool dirty = co_await isWorkingTreeDirty();
    std::vector<GitCommand> commands;
    commands.emplace_back(GitCommand::Checkout{name, true, commit});
    if (dirty) {
        CarryRequest request{CarryRequest::Kind::createBranchFromCommit, name, commit};
        co_await switchCarrying(std::move(request), std::move(commands), carryConfirmed);
        co_return;
    }
    GitEvent done = switchedTo(name);
    co_await runWorkflow(std::nullopt, std::move(commands), std::move(done));
}

// Forces the branch to the commit of the remote one and switches to it. That can drop commits only
// the branch has, so the checks come before any command: either droppedTip names the tip agreed to
// be lost, or the remote branch must already contain the local tip.
QCoro::Task<void> BranchManager::checkoutMatchingRemote(std::string branch, std::string remoteBranch,
                                                        bool carryConfirmed, std::optional<std::string> droppedTip) {
    if (droppedTip) {
        // What the question showed, or nothing: a commit made since was never asked about.
        const std::optional<std::string> tip = co_await branchTip(branch);
        // With droppedTip A, a branch still at A goes ahead and one now at B is refused. A branch
        // without a tip goes ahead too, as it has no commits to lose.
        if (tip && tip != droppedTip) throw BranchError::movedSinceAsked(branch);
    } else {
        // Asked of git, not of the counts: a commit made in a terminal since
        // they were read would be lost unasked.
        const std::optional<std::string> tip = co_await branchTip(branch);
        std::optional<std::string> remoteTip;
        if (tip) remoteTip = co_await engine_.call(&kelvane::RefReadable::resolveCommit, remoteBranch);
        std::optional<std::string> base;
        if (remoteTip) base = co_await engine_.call(&kelvane::HistoryReadable::mergeBase, *tip, *remoteTip);
        // The merge base equals the local tip exactly when the remote branch contains that tip.
        // Local A against remote A-B has base A and goes ahead; local A-C against remote A-B also
        // has base A, but the tip is C, so it is refused.
        if (remoteTip && base != tip) throw BranchError::hasCommitsNotOnRemote(branch, remoteBranch);
    }
    const bool dirty = co_await isWorkingTreeDirty();
    std::vector<GitCommand> commands;
    commands.emplace_back(GitCommand::CheckoutForce{branch, remoteBranch});
    if (dirty) {
        CarryRequest request{CarryRequest::Kind::checkoutMatchingRemote, branch, remoteBranch, droppedTip};
        co_await switchCarrying(std::move(request), std::move(commands), carryConfirmed);
        co_return;
    }
    GitEvent done = switchedTo(branch);
    co_await runWorkflow(std::nullopt, std::move(commands), std::move(done));
}

// Repeats a request with carryConfirmed set. The method called checks everything again: a tree
// that is clean by now is switched without a stash, and a droppedTip is compared with the branch
// once more.
QCoro::Task<void> BranchManager::carry(CarryRequest request) {
    switch (request.kind) {
    case CarryRequest::Kind::checkout: co_await checkoutBranch(request.name, false, true); break;
    case CarryRequest::Kind::createBranch: co_await checkoutBranch(request.name, true, true); break;
    case CarryRequest::Kind::createBranchFromCommit:
        co_await createBranchFromCommit(request.name, request.startPoint, true);
        break;
    case CarryRequest::Kind::checkoutMatchingRemote:
        co_await checkoutMatchingRemote(request.name, request.startPoint, true, request.droppedTip);
        break;
    }
}

QCoro::Task<void> BranchManager::deleteBranch(std::string name) {
    const std::optional<std::string> tip = co_await removeBranch(name);

    // Without a tip there is no commit to make the branch at again, so the deletion stands
    // unrecorded.
    if (!tip || !canRecord()) co_return;
    GitActionRecord record;
    record.name = Localized(QStringLiteral("gitAction.deleteBranch"), name);
    // Made again at its former commit; HEAD, index, files and stashes are
    // left alone, as the deletion left them. A redo deletes the branch where
    // it is then, which is where the next undo makes it again.
    auto deletedTip = std::make_shared<std::string>(*tip);
    // Both closures share deletedTip. Deleted at A, the branch is restored at A; if it then moves
    // to B and a redo deletes it, the redo stores B and the next undo restores it there.
    record.undoOperation = weakly(this, [deletedTip, name](BranchManager& manager) -> QCoro::Task<void> {
        co_await manager.restoreBranch(name, *deletedTip);
    });
    record.redoOperation = weakly(this, [deletedTip, name](BranchManager& manager) -> QCoro::Task<void> {
        const std::optional<std::string> removed = co_await manager.removeBranch(name);
        if (removed) *deletedTip = *removed;
    });
    actionHistory_->record(std::move(record));
}

QCoro::Task<std::optional<std::string>> BranchManager::removeBranch(std::string name) {
    // The tip is read from git, not from the list: a commit made in a
    // terminal since the list was read must come back with the branch.
    const std::optional<std::string> tip = co_await branchTip(name);
    // A failed deletion throws, so deleteBranch() records nothing and a redo leaves the shared tip
    // unchanged.
    co_await engine_.call(&kelvane::BranchWritable::deleteBranch, name, true);
    co_return tip;
}

QCoro::Task<void> BranchManager::restoreBranch(std::string name, std::string commit) {
    std::vector<GitCommand> commands;
    commands.emplace_back(GitCommand::RestoreBranch{name, commit});
    // Announced as a branch change although HEAD does not move, since the list of branches did
    // change.
    GitEvent done = switchedTo(name);
    co_await runWorkflow(std::nullopt, std::move(commands), std::move(done));
}

// Merges into whatever HEAD is on. The undo needs two commits, HEAD before and after: the first is
// the target, the second proves that nothing was added since.
QCoro::Task<void> BranchManager::merge(std::string branch) {
    // Where the undo goes back to, read from git: the list may predate a
    // commit made in a terminal.
    const std::optional<std::string> previousHash = co_await readHEAD();
    co_await engine_.call(&kelvane::MergeWritable::merge, branch, true);

    if (!previousHash || !canRecord()) co_return;
    const std::optional<std::string> mergedHead = co_await readHEAD();
    if (!mergedHead || !canRecord()) co_return;
    GitActionRecord record;
    record.name = Localized(QStringLiteral("gitAction.mergeBranch"), branch);
    // Not a coroutine itself: rewindHead() takes its arguments by value, so the task returned here
    // does not depend on the captures.
    record.undoOperation = weakly(this, [head = *mergedHead, previousHash](BranchManager& manager) {
        return manager.rewindHead(head, *previousHash, RewindMode::keepChanges);
    });
    actionHistory_->record(std::move(record));
}

// Switches to `into` and merges there as one workflow, and stays on `into` afterwards; only the
// undo goes back to the earlier place. Merging a branch into itself does nothing.
QCoro::Task<void> BranchManager::merge(std::string branch, std::string into) {
    if (branch == into) co_return;
    const std::optional<std::string> targetHash = co_await branchTip(into);
    const std::optional<std::string> previous = branches_ && branches_->current ? branches_->current : currentBranchHash_;
    const QString name = Localized(QStringLiteral("gitAction.mergeInto"), branch, into);

    bool failed = false;
    std::exception_ptr failure;
    std::vector<GitCommand> commands;
    commands.emplace_back(GitCommand::Checkout{into, false});
    commands.emplace_back(GitCommand::Merge{branch, true});
    GitEvent done{GitEvent::OperationCompleted{kelvane::ConflictOperation::merge, branch}};
    try {
        co_await runWorkflow(name.toStdString(), std::move(commands), std::move(done));
    } catch (...) {
        // A handler cannot contain co_await, so HEAD is reloaded after it and the failure is kept
        // until then.
        failed = true;
        failure = std::current_exception();
    }
    if (failed) {
        // The checkout may have happened before the merge stopped.
        bool headChanged = false;
        // An error of this reload is dropped, so that the caller gets the failure of the merge and
        // not a later one.
        try {
            headChanged = co_await loadHEAD();
        } catch (const std::exception&) {
        }
        // loadHEAD() updates the cached name and hash, but the branch list holds its own copy of
        // the current name, which is brought in line here.
        if (headChanged && branches_) {
            kelvane::Branches branches = *branches_;
            branches.current = currentBranchName_;
            if (assignIfChanged(branches_, std::move(branches))) emit branchesChanged();
        }
        std::rethrow_exception(failure);
    }

    if (!targetHash || !canRecord()) co_return;
    // The workflow left HEAD on `into`, so reading HEAD gives the merged tip of that branch.
    const std::optional<std::string> mergedTip = co_await readHEAD();
    if (!mergedTip || !canRecord()) co_return;
    GitActionRecord record;
    record.name = name;
    record.undoOperation = weakly(this, [into, tip = *mergedTip, targetHash, previous](BranchManager& manager)
                                            -> QCoro::Task<void> {
        // Refuse before the checkout when the target has moved on since.
        const std::optional<std::string> current = co_await manager.branchTip(into);
        if (current != tip) throw UndoError::headMoved();
        co_await manager.checkoutBranch(into, false);
        // HEAD has to be on `into` by now, since rewindHead() acts on the current branch; it also
        // compares HEAD with the merged tip again, as time has passed since the check above.
        co_await manager.rewindHead(tip, *targetHash, RewindMode::keepChanges);
        if (previous && *previous != into) co_await manager.checkoutBranch(*previous, false);
    });
    actionHistory_->record(std::move(record));
}

// Without a branch, whatever HEAD is on is rebased. A branch that is not the cached current one is
// checked out first within the same workflow, and returnTo keeps the place left for the undo
// alone: the rebase itself ends on the rebased branch.
QCoro::Task<void> BranchManager::rebase(std::optional<std::string> branch, std::string onto) {
    std::optional<std::string> rememberedHash;
    std::optional<std::string> returnTo;
    if (branch) {
        rememberedHash = co_await branchTip(*branch);
        // A branch list not loaded yet also takes this route, where the checkout makes sure of the
        // right branch.
        if (!branches_ || !branches_->current || *branches_->current != *branch) {
            returnTo = branches_ && branches_->current ? branches_->current : currentBranchHash_;
            std::vector<GitCommand> commands;
            commands.emplace_back(GitCommand::Checkout{*branch, false});
            commands.emplace_back(GitCommand::Rebase{std::nullopt, onto});
            GitEvent done{GitEvent::OperationCompleted{kelvane::ConflictOperation::rebase, *branch}};
            co_await runWorkflow(std::nullopt, std::move(commands), std::move(done));
        } else {
            co_await engine_.call(&kelvane::RebaseWritable::rebase, branch, onto);
        }
    } else {
        rememberedHash = co_await readHEAD();
        co_await engine_.call(&kelvane::RebaseWritable::rebase, std::optional<std::string>(), onto);
    }

    if (!rememberedHash || !canRecord()) co_return;
    const std::optional<std::string> rebasedHead = co_await readHEAD();
    if (!rebasedHead || !canRecord()) co_return;
    GitActionRecord record;
    record.name = Localized(QStringLiteral("gitAction.rebaseOnto"),
                            branch ? branchText(*branch) : Localized(QStringLiteral("gitAction.currentBranch")), onto);
    record.undoOperation = weakly(this, [head = *rebasedHead, rememberedHash, returnTo](BranchManager& manager)
                                            -> QCoro::Task<void> {
        // Rewound before switching away: after the switch HEAD would be elsewhere, and the check
        // in rewindHead() would refuse.
        co_await manager.rewindHead(head, *rememberedHash, RewindMode::keepChanges);
        if (returnTo) co_await manager.checkoutBranch(*returnTo, false);
    });
    actionHistory_->record(std::move(record));
}

QCoro::Task<void> BranchManager::reset(std::string target, kelvane::ResetMode mode) {
    const std::optional<std::string> previousHash = co_await readHEAD();
    co_await engine_.call(&kelvane::ResetWritable::reset, target, mode);

    if (!previousHash || !canRecord()) co_return;
    const std::optional<std::string> resetHead = co_await readHEAD();
    if (!resetHead || !canRecord()) co_return;
    // A soft or mixed reset left the files alone; its undo does the same.
    const RewindMode undoMode = mode == kelvane::ResetMode::soft    ? RewindMode::soft
                                : mode == kelvane::ResetMode::mixed ? RewindMode::mixed
                                                                    : RewindMode::keepChanges;
    GitActionRecord record;
    record.name = Localized(QStringLiteral("gitAction.reset"));
    // The record holds two commits and a mode but no file contents, so uncommitted changes
    // discarded by the reset do not return with its undo.
    record.undoOperation = weakly(this, [head = *resetHead, previousHash, undoMode](BranchManager& manager) {
        return manager.rewindHead(head, *previousHash, undoMode);
    });
    actionHistory_->record(std::move(record));
}

// A reset moves whatever branch HEAD is on, so git is asked for that branch first, and a mismatch
// throws before anything is touched.
QCoro::Task<void> BranchManager::resetBranch(std::string branch, std::string target, kelvane::ResetMode mode) {
    co_await requireCurrent(std::move(branch));
    co_await reset(std::move(target), mode);
}

QCoro::Task<void> BranchManager::requireCurrent(std::string branch) {
    const std::optional<std::string> current = co_await engine_.call(&kelvane::CommitReadable::getHEADBranch);
    // A HEAD without a branch gives no name, which equals no branch and is refused as well.
    if (current != branch) throw BranchError::notCurrent(std::move(branch));
}

// The full ref name keeps a tag or remote branch of the same name from being resolved instead.
// Callers take an empty result as there being no such branch.
QCoro::Task<std::optional<std::string>> BranchManager::branchTip(std::string name) {
    co_return co_await engine_.call(&kelvane::RefReadable::resolveCommit, "refs/heads/" + name);
}

// The way back shared by the undos of merge, rebase and reset: moves the current branch from
// expectedHead to target. Everything is checked before the reset, so a refusal by these checks
// leaves the repository as it was.
QCoro::Task<void> BranchManager::rewindHead(std::string expectedHead, std::string target, RewindMode mode) {
    const std::optional<std::string> head = co_await readHEAD();
    // Any commit made after the recorded action changes HEAD, and moving back would drop it from
    // the branch.
    if (head != expectedHead) throw UndoError::headMoved();
    // Taking back what the upstream already has would leave the branch
    // behind it: the next pull brings it back, a push would need force.
    const std::optional<std::string> upstreamTip =
        co_await engine_.call(&kelvane::RefReadable::resolveCommit, std::string("HEAD@{upstream}"));
    if (upstreamTip) {
        const std::optional<std::string> pushed =
            co_await engine_.call(&kelvane::HistoryReadable::mergeBase, expectedHead, *upstreamTip);
        // The merge base is expectedHead exactly when the upstream already contains it. Without an
        // upstream, or with work not pushed yet, the move needs no further test.
        if (pushed == expectedHead) {
            const std::optional<std::string> kept =
                co_await engine_.call(&kelvane::HistoryReadable::mergeBase, expectedHead, target);
            // Refused only if the move would drop expectedHead. Undoing a merge M back to A has
            // base A, not M, and is refused once pushed. Undoing a reset from C to its ancestor A
            // expects A and targets C; the base is A, nothing is dropped, and it goes ahead.
            if (kept != expectedHead) throw UndoError::alreadyPushed();
        }
    }
    switch (mode) {
    case RewindMode::soft:
        co_await engine_.call(&kelvane::ResetWritable::reset, target, kelvane::ResetMode::soft);
        break;
    case RewindMode::mixed:
        co_await engine_.call(&kelvane::ResetWritable::reset, target, kelvane::ResetMode::mixed);
        break;
    case RewindMode::keepChanges: {
        bool refused = false;
        try {
            co_await engine_.call(&kelvane::ResetWritable::resetKeepingChanges, target);
        } catch (const kelvane::GitError& error) {
            // Only resetFailed is read as git declining because of local changes; any other error
            // goes on to the caller unchanged.
            if (error.kind() != kelvane::GitError::Case::resetFailed) throw;
            refused = true;
        }
        // git refuses with the index and files untouched.
        if (refused) throw UndoError::localChangesInTheWay();
        break;
    }
    }
}

}  // namespace nemora
