#include "Core/Git/RepositoryActions.h"

#include "Core/Git/RepositoryActionErrorRouter.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Git/EngineClient.h"
#include "Core/Git/RebaseSummary.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Managers/BranchManager.h"
#include "Core/Managers/ConflictManager.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/RefManager.h"
#include "Core/Managers/RefOperationTracker.h"
#include "Core/Managers/RemoteOperationsManager.h"
#include "Core/Managers/StashManager.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/ConflictAnalyticsEvent.h"
#include "Core/Services/Analytics/GitAnalyticsMapping.h"
#include "Core/Services/Analytics/GitOperationAnalyticsEvent.h"
#include "Core/Services/GitActionHistory.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/Clock.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <utility>

namespace nemora {

namespace {

constexpr std::optional<std::int64_t> noCount = std::nullopt;

std::int64_t countOf(const std::vector<std::string>& paths) { return static_cast<std::int64_t>(paths.size()); }

ConflictAnalyticsEvent conflictClickedEvent(AnalyticsGitOperation operation, AnalyticsConflictOperation conflict) {
    switch (operation) {
    case AnalyticsGitOperation::skipOperation: return ConflictAnalyticsEvent::skipClicked(conflict);
    case AnalyticsGitOperation::abortOperation: return ConflictAnalyticsEvent::abortClicked(conflict);
    default: return ConflictAnalyticsEvent::continueClicked(conflict);
    }
}

ConflictAnalyticsEvent conflictCompletedEvent(AnalyticsGitOperation operation, AnalyticsConflictOperation conflict) {
    switch (operation) {
    case AnalyticsGitOperation::skipOperation: return ConflictAnalyticsEvent::skipCompleted(conflict);
    case AnalyticsGitOperation::abortOperation: return ConflictAnalyticsEvent::aborted(conflict);
    default: return ConflictAnalyticsEvent::continueCompleted(conflict);
    }
}

AnalyticsConflictResolutionChoice deleteConflictChoice(bool keepFile, bool keepBase) {
    if (keepBase) return AnalyticsConflictResolutionChoice::keepBase;
    return keepFile ? AnalyticsConflictResolutionChoice::keepFile : AnalyticsConflictResolutionChoice::deleteFile;
}

}  // namespace

RepositoryActions::RepositoryActions(RepositoryContext& context, RepositoryUIState& uiState,
                                     RepositorySelectionController& selection,
                                     RepositoryActionErrorRouter& errorRouter, AnalyticsReporting& analyticsReporter,
                                     Clock& clock, ConflictBatchResolveFlowProtocol::Factory resolveFlows,
                                     QObject* parent)
    : QObject(parent),
      context_(context),
      uiState_(uiState),
      selection_(selection),
      errorRouter_(errorRouter),
      analyticsReporter_(analyticsReporter),
      clock_(clock),
      resolveFlows_(std::move(resolveFlows)) {}

RepositoryActions::~RepositoryActions() {
    // The flow would end quietly anyway; this stops its round early.
    if (batchResolve_) batchResolve_->cancel();
}

QCoro::Task<bool> RepositoryActions::runGitOperation(AnalyticsGitOperation operation, AnalyticsSource source,
                                                     std::optional<std::int64_t> itemCount, Body body) {
    const auto start = clock_.now();
    analyticsReporter_.track(GitOperationAnalyticsEvent::started(operation, source));
    LifetimeGuard guard(this);
    auto running = errorRouter_.run(std::move(body));
    const bool succeeded = co_await std::move(running);
    guard.throwIfGone();
    if (succeeded) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - start).count();
        analyticsReporter_.track(GitOperationAnalyticsEvent::completed(operation, static_cast<qint64>(elapsed),
                                                                       itemCount));
    } else {
        // The real error type goes to the crash reporter through the router.
        analyticsReporter_.track(GitOperationAnalyticsEvent::failed(operation, QStringLiteral("handled_error")));
    }
    co_return succeeded;
}

// Each body is a plain lambda returning the manager's task: the task holds
// copies of the arguments, so nothing depends on the lambda's lifetime.

QCoro::Task<bool> RepositoryActions::commit(std::string message, AnalyticsSource source) {
    auto& commits = context_.commitManager();
    return runGitOperation(AnalyticsGitOperation::commit, source, noCount,
                           [&commits, message] { return commits.commit(message); });
}

QCoro::Task<bool> RepositoryActions::checkoutBranch(std::string name, bool createNew, AnalyticsSource source) {
    auto& branches = context_.branchManager();
    const auto operation = createNew ? AnalyticsGitOperation::createBranch : AnalyticsGitOperation::checkoutBranch;
    return runGitOperation(operation, source, noCount,
                           [&branches, name, createNew] { return branches.checkoutBranch(name, createNew); });
}

QCoro::Task<bool> RepositoryActions::checkoutMatchingRemote(std::string branch, std::string remoteBranch,
                                                            AnalyticsSource source) {
    auto& branches = context_.branchManager();
    return runGitOperation(AnalyticsGitOperation::checkoutBranch, source, noCount, [&branches, branch, remoteBranch] {
        return branches.checkoutMatchingRemote(branch, remoteBranch);
    });
}

QCoro::Task<bool> RepositoryActions::checkoutMatchingRemoteDroppingCommits(std::string branch, std::string remoteBranch,
                                                                           std::optional<std::string> droppedTip,
                                                                           AnalyticsSource source) {
    auto& branches = context_.branchManager();
    return runGitOperation(AnalyticsGitOperation::checkoutBranch, source, noCount,
                           [&branches, branch, remoteBranch, droppedTip] {
                               return branches.checkoutMatchingRemote(branch, remoteBranch, false, droppedTip);
                           });
}

QCoro::Task<bool> RepositoryActions::carryChanges(CarryRequest request, AnalyticsSource source) {
    auto& branches = context_.branchManager();
    const auto operation = request.kind == CarryRequest::Kind::createBranch ? AnalyticsGitOperation::createBranch
                           : request.kind == CarryRequest::Kind::createBranchFromCommit
                               ? AnalyticsGitOperation::createBranchFromCommit
                               : AnalyticsGitOperation::checkoutBranch;
    return runGitOperation(operation, source, noCount, [&branches, request] { return branches.carry(request); });
}

QCoro::Task<bool> RepositoryActions::createBranchFromCommit(std::string name, std::string commit,
                                                            AnalyticsSource source) {
    auto& branches = context_.branchManager();
    return runGitOperation(AnalyticsGitOperation::createBranchFromCommit, source, noCount,
                           [&branches, name, commit] { return branches.createBranchFromCommit(name, commit); });
}

QCoro::Task<bool> RepositoryActions::deleteBranch(std::string name, AnalyticsSource source) {
    auto* context = &context_;
    // A deletion of the same branch already running is refused by the
    // tracker without an error: the action then completes having done nothing.
    return runGitOperation(AnalyticsGitOperation::deleteBranch, source, noCount, [context, name]() -> QCoro::Task<void> {
        auto& tracker = context->refOperations();
        auto& branches = context->branchManager();
        auto performing = tracker.perform(
            RefOperation::Kind::deleteLocal(), name, [&branches, name] { return branches.deleteBranch(name); },
            [context] { return context->refreshBranches(); });
        co_await std::move(performing);
    });
}

QCoro::Task<bool> RepositoryActions::merge(std::string branch, AnalyticsSource source) {
    auto& branches = context_.branchManager();
    return runGitOperation(AnalyticsGitOperation::merge, source, noCount,
                           [&branches, branch] { return branches.merge(branch); });
}

QCoro::Task<bool> RepositoryActions::merge(std::string branch, std::string into, AnalyticsSource source) {
    auto& branches = context_.branchManager();
    return runGitOperation(AnalyticsGitOperation::merge, source, noCount,
                           [&branches, branch, into] { return branches.merge(branch, into); });
}

QCoro::Task<bool> RepositoryActions::rebase(std::optional<std::string> branch, std::string onto,
                                            AnalyticsSource source) {
    LifetimeGuard guard(this);
    auto computing = rebaseRange(context_.repository(), branch, onto);
    const auto range = co_await std::move(computing);
    if (!guard) co_return false;
    auto& branches = context_.branchManager();
    auto running = runGitOperation(AnalyticsGitOperation::rebase, source, noCount,
                                   [&branches, branch, onto] { return branches.rebase(branch, onto); });
    const bool succeeded = co_await std::move(running);
    if (succeeded) {
        auto presenting = presentRebaseSummaryIfFinished(range);
        co_await std::move(presenting);
    }
    co_return succeeded;
}

QCoro::Task<void> RepositoryActions::presentRebaseSummaryIfFinished(std::optional<RebaseRange> range) {
    LifetimeGuard guard(this);
    try {
        if (!range) {
            auto reading = rebaseInProgressRange(context_.repository());
            range = co_await std::move(reading);
            guard.throwIfGone();
            if (!range) co_return;
        }
        const EngineClient engine(context_.repository(), this);
        const auto operation = co_await engine.call(&kelvane::ConflictReadable::conflictOperation);
        if (operation) co_return;
        auto making = RebaseSummary::make(*range, context_.repository());
        auto summary = co_await std::move(making);
        guard.throwIfGone();
        uiState_.setRebaseSummary(std::move(summary));
    } catch (...) {
        // Nothing is presented; the rebase itself succeeded.
    }
}

QCoro::Task<bool> RepositoryActions::reset(std::string target, kelvane::ResetMode mode, AnalyticsSource source) {
    auto& branches = context_.branchManager();
    return runGitOperation(AnalyticsGitOperation::reset, source, noCount,
                           [&branches, target, mode] { return branches.reset(target, mode); });
}

QCoro::Task<bool> RepositoryActions::resetCurrentBranchToRemote(std::string ref, std::string branch,
                                                                AnalyticsSource source) {
    auto& branches = context_.branchManager();
    return runGitOperation(AnalyticsGitOperation::reset, source, noCount, [&branches, ref, branch] {
        return branches.resetBranch(branch, ref, kelvane::ResetMode::hard);
    });
}

QCoro::Task<bool> RepositoryActions::cherryPick(std::string hash, AnalyticsSource source) {
    auto& commits = context_.commitManager();
    return runGitOperation(AnalyticsGitOperation::cherryPick, source, noCount,
                           [&commits, hash] { return commits.cherryPick(hash); });
}

QCoro::Task<bool> RepositoryActions::revertCommit(std::string hash, AnalyticsSource source) {
    auto& commits = context_.commitManager();
    return runGitOperation(AnalyticsGitOperation::revertCommit, source, noCount,
                           [&commits, hash] { return commits.revertCommit(hash); });
}

QCoro::Task<bool> RepositoryActions::stageFile(std::string path, AnalyticsSource source) {
    auto& tree = context_.workingTreeManager();
    return runGitOperation(AnalyticsGitOperation::stageFile, source, 1, [&tree, path] { return tree.stageFile(path); });
}

QCoro::Task<bool> RepositoryActions::unstageFile(std::string path, AnalyticsSource source) {
    auto& tree = context_.workingTreeManager();
    return runGitOperation(AnalyticsGitOperation::unstageFile, source, 1,
                           [&tree, path] { return tree.unstageFile(path); });
}

QCoro::Task<bool> RepositoryActions::stageFiles(std::vector<std::string> paths, AnalyticsSource source) {
    auto& tree = context_.workingTreeManager();
    const auto count = countOf(paths);
    return runGitOperation(AnalyticsGitOperation::stageFiles, source, count,
                           [&tree, paths] { return tree.stageFiles(paths); });
}

QCoro::Task<bool> RepositoryActions::unstageFiles(std::vector<std::string> paths, AnalyticsSource source) {
    auto& tree = context_.workingTreeManager();
    const auto count = countOf(paths);
    return runGitOperation(AnalyticsGitOperation::unstageFiles, source, count,
                           [&tree, paths] { return tree.unstageFiles(paths); });
}

QCoro::Task<bool> RepositoryActions::stageAllFiles(AnalyticsSource source) {
    auto& tree = context_.workingTreeManager();
    return runGitOperation(AnalyticsGitOperation::stageAll, source, noCount, [&tree] { return tree.stageAllFiles(); });
}

QCoro::Task<bool> RepositoryActions::unstageAllFiles(AnalyticsSource source) {
    auto& tree = context_.workingTreeManager();
    return runGitOperation(AnalyticsGitOperation::unstageAll, source, noCount,
                           [&tree] { return tree.unstageAllFiles(); });
}

QCoro::Task<bool> RepositoryActions::stageHunk(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file,
                                               AnalyticsSource source) {
    auto& tree = context_.workingTreeManager();
    return runGitOperation(AnalyticsGitOperation::stageHunk, source, noCount,
                           [&tree, hunk, file] { return tree.stageHunk(hunk, file); });
}

QCoro::Task<bool> RepositoryActions::unstageHunk(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file,
                                                 AnalyticsSource source) {
    auto& tree = context_.workingTreeManager();
    return runGitOperation(AnalyticsGitOperation::unstageHunk, source, noCount,
                           [&tree, hunk, file] { return tree.unstageHunk(hunk, file); });
}

QCoro::Task<bool> RepositoryActions::stageLine(std::int64_t lineIndex, DiffLineModel line, kelvane::DiffHunk hunk,
                                               kelvane::WorkingTreeFile file, AnalyticsSource source) {
    auto& tree = context_.workingTreeManager();
    return runGitOperation(AnalyticsGitOperation::stageLine, source, noCount, [&tree, lineIndex, line, hunk, file] {
        return tree.stageLine(lineIndex, line, hunk, file);
    });
}

QCoro::Task<bool> RepositoryActions::unstageLine(std::int64_t lineIndex, DiffLineModel line, kelvane::DiffHunk hunk,
                                                 kelvane::WorkingTreeFile file, AnalyticsSource source) {
    auto& tree = context_.workingTreeManager();
    return runGitOperation(AnalyticsGitOperation::unstageLine, source, noCount, [&tree, lineIndex, line, hunk, file] {
        return tree.unstageLine(lineIndex, line, hunk, file);
    });
}

QCoro::Task<bool> RepositoryActions::discardFile(std::string path, AnalyticsSource source) {
    auto& tree = context_.workingTreeManager();
    return runGitOperation(AnalyticsGitOperation::discardFile, source, 1,
                           [&tree, path] { return tree.discardFile(path); });
}

QCoro::Task<bool> RepositoryActions::discardStagedFile(std::string path, AnalyticsSource source) {
    auto& tree = context_.workingTreeManager();
    return runGitOperation(AnalyticsGitOperation::discardStagedFile, source, 1,
                           [&tree, path] { return tree.discardStagedFile(path); });
}

QCoro::Task<bool> RepositoryActions::discardHunk(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file,
                                                 AnalyticsSource source) {
    auto& tree = context_.workingTreeManager();
    return runGitOperation(AnalyticsGitOperation::discardHunk, source, noCount,
                           [&tree, hunk, file] { return tree.discardHunk(hunk, file); });
}

QCoro::Task<bool> RepositoryActions::revertHunk(kelvane::DiffHunk hunk, std::string path, AnalyticsSource source) {
    auto& tree = context_.workingTreeManager();
    return runGitOperation(AnalyticsGitOperation::revertHunk, source, noCount,
                           [&tree, hunk, path] { return tree.revertHunk(hunk, path); });
}

QCoro::Task<bool> RepositoryActions::discardAllFiles(AnalyticsSource source) {
    auto& tree = context_.workingTreeManager();
    return runGitOperation(AnalyticsGitOperation::discardAll, source, noCount,
                           [&tree] { return tree.discardAllFiles(); });
}

QCoro::Task<bool> RepositoryActions::discardUnstagedChanges(AnalyticsSource source) {
    auto& tree = context_.workingTreeManager();
    return runGitOperation(AnalyticsGitOperation::discardUnstaged, source, noCount,
                           [&tree] { return tree.discardUnstagedChanges(); });
}

QCoro::Task<bool> RepositoryActions::ignore(std::string pattern, AnalyticsSource source) {
    auto& tree = context_.workingTreeManager();
    return runGitOperation(AnalyticsGitOperation::ignore, source, noCount,
                           [&tree, pattern] { return tree.ignore(pattern); });
}

QCoro::Task<bool> RepositoryActions::stashFile(std::string path, std::optional<std::string> message,
                                               AnalyticsSource source) {
    auto& stashes = context_.stashManager();
    return runGitOperation(AnalyticsGitOperation::stashFile, source, 1,
                           [&stashes, path, message] { return stashes.stashFile(path, message); });
}

QCoro::Task<bool> RepositoryActions::stashFiles(std::vector<std::string> paths, std::optional<std::string> message,
                                                AnalyticsSource source) {
    auto& stashes = context_.stashManager();
    const auto count = countOf(paths);
    return runGitOperation(AnalyticsGitOperation::stashFiles, source, count,
                           [&stashes, paths, message] { return stashes.stashFiles(paths, message); });
}

QCoro::Task<bool> RepositoryActions::dropStash(std::string id, AnalyticsSource source) {
    auto& stashes = context_.stashManager();
    return runGitOperation(AnalyticsGitOperation::dropStash, source, noCount,
                           [&stashes, id] { return stashes.dropStash(id); });
}

QCoro::Task<bool> RepositoryActions::popStash(std::string id, AnalyticsSource source) {
    auto& stashes = context_.stashManager();
    return runGitOperation(AnalyticsGitOperation::popStash, source, noCount,
                           [&stashes, id] { return stashes.popStash(id); });
}

QCoro::Task<bool> RepositoryActions::applyStash(std::string id, AnalyticsSource source) {
    auto& stashes = context_.stashManager();
    return runGitOperation(AnalyticsGitOperation::applyStash, source, noCount,
                           [&stashes, id] { return stashes.applyStash(id); });
}

QCoro::Task<bool> RepositoryActions::createTag(std::string name, std::string ref, std::optional<std::string> message,
                                               AnalyticsSource source) {
    auto& refs = context_.refManager();
    return runGitOperation(AnalyticsGitOperation::createTag, source, noCount,
                           [&refs, name, ref, message] { return refs.createTag(name, ref, message); });
}

QCoro::Task<bool> RepositoryActions::deleteTag(std::string name, AnalyticsSource source) {
    auto* context = &context_;
    return runGitOperation(AnalyticsGitOperation::deleteTag, source, noCount, [context, name]() -> QCoro::Task<void> {
        auto& tracker = context->refOperations();
        auto& refs = context->refManager();
        auto performing = tracker.perform(
            RefOperation::Kind::deleteLocal(), name, [&refs, name] { return refs.deleteTag(name); },
            [context] { return context->refreshBranches(); });
        co_await std::move(performing);
    });
}

QCoro::Task<bool> RepositoryActions::pushTag(std::string name, AnalyticsSource source) {
    auto& remote = context_.remoteOperationsManager();
    return runGitOperation(AnalyticsGitOperation::pushTag, source, noCount,
                           [&remote, name] { return remote.pushTag(name, false); });
}

QCoro::Task<bool> RepositoryActions::deleteRemoteTag(std::string name, AnalyticsSource source) {
    auto& remote = context_.remoteOperationsManager();
    return runGitOperation(AnalyticsGitOperation::deleteRemoteTag, source, noCount,
                           [&remote, name] { return remote.deleteRemoteTag(name); });
}

QCoro::Task<bool> RepositoryActions::moveTag(std::string name, std::string target, bool push,
                                             AnalyticsSource source) {
    auto* context = &context_;
    return runGitOperation(AnalyticsGitOperation::moveTag, source, noCount,
                           [context, name, target, push]() -> QCoro::Task<void> {
                               auto moving = context->refManager().moveTag(name, target);
                               co_await std::move(moving);
                               if (!push) co_return;
                               // The remote still has the old tag: only a forced push replaces it.
                               auto pushing = context->remoteOperationsManager().pushTag(name, true);
                               co_await std::move(pushing);
                           });
}

QCoro::Task<bool> RepositoryActions::deleteRemoteBranch(std::string name, std::optional<std::string> expectedCommit,
                                                        AnalyticsSource source) {
    auto& remote = context_.remoteOperationsManager();
    return runGitOperation(AnalyticsGitOperation::deleteRemoteBranch, source, noCount,
                           [&remote, name, expectedCommit] { return remote.deleteRemoteBranch(name, expectedCommit); });
}

QCoro::Task<bool> RepositoryActions::push(AnalyticsSource source) {
    auto& remote = context_.remoteOperationsManager();
    return runGitOperation(AnalyticsGitOperation::push, source, noCount, [&remote] { return remote.push(); });
}

QCoro::Task<bool> RepositoryActions::push(std::string branch, AnalyticsSource source) {
    auto& remote = context_.remoteOperationsManager();
    return runGitOperation(AnalyticsGitOperation::push, source, noCount,
                           [&remote, branch] { return remote.push(branch); });
}

QCoro::Task<bool> RepositoryActions::forcePush(AnalyticsSource source) {
    auto& remote = context_.remoteOperationsManager();
    return runGitOperation(AnalyticsGitOperation::forcePush, source, noCount,
                           [&remote] { return remote.forcePush(); });
}

QCoro::Task<bool> RepositoryActions::pull(AnalyticsSource source) {
    auto& remote = context_.remoteOperationsManager();
    return runGitOperation(AnalyticsGitOperation::pull, source, noCount, [&remote] { return remote.pull(); });
}

QCoro::Task<bool> RepositoryActions::pull(std::string branch, AnalyticsSource source) {
    if (context_.currentBranchName() == branch) return pull(source);
    auto* context = &context_;
    return runGitOperation(AnalyticsGitOperation::pull, source, noCount, [context, branch]() -> QCoro::Task<void> {
        auto checkingOut = context->branchManager().checkoutBranch(branch, false);
        co_await std::move(checkingOut);
        auto pulling = context->remoteOperationsManager().pull();
        co_await std::move(pulling);
    });
}

QCoro::Task<std::optional<std::string>> RepositoryActions::upstreamRefName(std::optional<std::string> branch) {
    if (!branch) co_return std::nullopt;
    LifetimeGuard guard(this);
    std::optional<kelvane::Upstream> upstream;
    try {
        auto reading = context_.branchManager().upstream(*branch);
        upstream = co_await std::move(reading);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!guard || !upstream) co_return std::nullopt;
    co_return upstream->refName();
}

QCoro::Task<bool> RepositoryActions::pullRebase(std::optional<std::string> branch, AnalyticsSource source) {
    LifetimeGuard guard(this);
    auto reading = upstreamRefName(branch);
    const auto upstream = co_await std::move(reading);
    if (!guard || !upstream) co_return false;
    auto computing = rebaseRange(context_.repository(), std::nullopt, *upstream);
    const auto range = co_await std::move(computing);
    if (!guard) co_return false;
    auto& branches = context_.branchManager();
    auto running = runGitOperation(AnalyticsGitOperation::pullRebase, source, noCount,
                                   [&branches, branch = *branch, onto = *upstream]() -> QCoro::Task<void> {
                                       co_await branches.requireCurrent(branch);
                                       co_await branches.rebase(std::nullopt, onto);
                                   });
    const bool succeeded = co_await std::move(running);
    if (!guard) co_return succeeded;
    // Also after a failure: a rebase stopped on conflicts shows nothing there,
    // one that failed otherwise may still have finished.
    auto presenting = presentRebaseSummaryIfFinished(range);
    co_await std::move(presenting);
    co_return succeeded;
}

QCoro::Task<bool> RepositoryActions::pullMerge(std::optional<std::string> branch, AnalyticsSource source) {
    LifetimeGuard guard(this);
    auto reading = upstreamRefName(branch);
    const auto upstream = co_await std::move(reading);
    if (!guard || !upstream) co_return false;
    auto& branches = context_.branchManager();
    auto running = runGitOperation(AnalyticsGitOperation::pullMerge, source, noCount,
                                   [&branches, branch = *branch, from = *upstream]() -> QCoro::Task<void> {
                                       co_await branches.requireCurrent(branch);
                                       co_await branches.merge(from);
                                   });
    co_return co_await std::move(running);
}

QCoro::Task<bool> RepositoryActions::pullResetToRemote(std::optional<std::string> branch, AnalyticsSource source) {
    if (!branch) co_return false;
    LifetimeGuard guard(this);
    std::optional<kelvane::Upstream> upstream;
    try {
        auto reading = context_.branchManager().upstream(*branch);
        upstream = co_await std::move(reading);
    } catch (...) {
        co_return false;
    }
    if (!guard || !upstream) co_return false;
    auto& branches = context_.branchManager();
    auto resetting = runGitOperation(AnalyticsGitOperation::reset, source, noCount,
                                     [&branches, branch = *branch, ref = upstream->refName()] {
                                         return branches.resetBranch(branch, ref, kelvane::ResetMode::hard);
                                     });
    co_return co_await std::move(resetting);
}

QCoro::Task<bool> RepositoryActions::fetch(AnalyticsSource source) {
    auto& remote = context_.remoteOperationsManager();
    return runGitOperation(AnalyticsGitOperation::fetch, source, noCount, [&remote] { return remote.fetch(); });
}

QCoro::Task<bool> RepositoryActions::createAndPush(QString name, bool isPrivate, AnalyticsSource source) {
    auto& remote = context_.remoteOperationsManager();
    auto* uiState = &uiState_;
    return runGitOperation(AnalyticsGitOperation::createRemote, source, noCount,
                           [&remote, uiState, name, isPrivate]() -> QCoro::Task<void> {
                               auto creating = remote.createAndPush(name, isPrivate);
                               co_await std::move(creating);
                               uiState->setShowCreateRemoteRepo(false);
                           });
}

// undo and redo

QCoro::Task<bool> RepositoryActions::performUndo(AnalyticsSource source) {
    LifetimeGuard guard(this);
    auto* context = &context_;
    auto running = runGitOperation(AnalyticsGitOperation::undo, source, noCount,
                                   [context] { return context->actionHistory().undo(*context); });
    const bool succeeded = co_await std::move(running);
    if (guard) selectionAfterUndoOrRedo();
    co_return succeeded;
}

QCoro::Task<bool> RepositoryActions::performRedo(AnalyticsSource source) {
    LifetimeGuard guard(this);
    auto* context = &context_;
    auto running = runGitOperation(AnalyticsGitOperation::redo, source, noCount,
                                   [context] { return context->actionHistory().redo(*context); });
    const bool succeeded = co_await std::move(running);
    if (guard) selectionAfterUndoOrRedo();
    co_return succeeded;
}

void RepositoryActions::selectionAfterUndoOrRedo() {
    // Also after a failure: a half-undone action may have left changes.
    if (context_.hasChanges()) selection_.showWorkingTreeIfNeeded();
}

// conflict steps

QCoro::Task<bool> RepositoryActions::runConflictOperation(AnalyticsGitOperation operation, AnalyticsSource source,
                                                          Body body) {
    LifetimeGuard guard(this);
    const auto conflict = analyticsConflictOperation(context_.currentOperation());
    analyticsReporter_.track(conflictClickedEvent(operation, conflict));
    auto running = runGitOperation(operation, source, noCount, std::move(body));
    const bool succeeded = co_await std::move(running);
    if (!guard) co_return false;
    // The working tree shows where the operation stands, whatever happened.
    auto* context = &context_;
    auto reloading = errorRouter_.run([context, succeeded]() -> QCoro::Task<void> {
        auto tree = context->refreshWorkingTree();
        co_await std::move(tree);
        if (!succeeded) co_return;
        auto branches = context->refreshBranches();
        co_await std::move(branches);
        auto commits = context->refreshCommits();
        co_await std::move(commits);
    });
    const bool refreshed = co_await std::move(reloading);
    if (!guard) co_return false;
    if (!succeeded || !refreshed) co_return false;
    analyticsReporter_.track(conflictCompletedEvent(operation, conflict));
    selection_.updateAfterOperationProgress();
    co_return true;
}

QCoro::Task<bool> RepositoryActions::stepAndPresentRebaseSummary(AnalyticsGitOperation operation,
                                                                 AnalyticsSource source, Body body) {
    LifetimeGuard guard(this);
    // Read before the step: a step that finishes the rebase removes it.
    auto reading = rebaseInProgressRange(context_.repository());
    const auto range = co_await std::move(reading);
    if (!guard) co_return false;
    auto stepping = runConflictOperation(operation, source, std::move(body));
    const bool succeeded = co_await std::move(stepping);
    if (!guard || !succeeded) co_return succeeded;
    if (range) {
        auto presenting = presentRebaseSummaryIfFinished(range);
        co_await std::move(presenting);
    }
    co_return succeeded;
}

QCoro::Task<bool> RepositoryActions::continueOperation(AnalyticsSource source) {
    auto& conflicts = context_.conflictManager();
    return stepAndPresentRebaseSummary(AnalyticsGitOperation::continueOperation, source,
                                       [&conflicts] { return conflicts.continueOperation(); });
}

QCoro::Task<bool> RepositoryActions::skipOperation(AnalyticsSource source) {
    auto& conflicts = context_.conflictManager();
    return stepAndPresentRebaseSummary(AnalyticsGitOperation::skipOperation, source,
                                       [&conflicts] { return conflicts.skipOperation(); });
}

QCoro::Task<bool> RepositoryActions::abortOperation(AnalyticsSource source,
                                                    std::optional<std::vector<std::string>> agreedToLose) {
    // First, so that a batch stops resolving files while the user is asked.
    dismissResolveAll();
    LifetimeGuard guard(this);
    auto& conflicts = context_.conflictManager();
    // The resolutions go with the abort, and no undo brings them back: the
    // user is asked first, and asked again when more were saved meanwhile.
    // A failed read is the caller's to show: nothing is aborted unasked.
    auto reading = conflicts.resolvedFiles();
    std::vector<std::string> resolved = co_await std::move(reading);
    if (!guard) co_return false;
    const bool agreed = agreedToLose && std::all_of(resolved.begin(), resolved.end(), [&](const std::string& path) {
                            return std::find(agreedToLose->begin(), agreedToLose->end(), path) != agreedToLose->end();
                        });
    if (!resolved.empty() && !agreed) {
        uiState_.setAbortQuestion(std::move(resolved));
        co_return false;
    }
    auto running = runConflictOperation(AnalyticsGitOperation::abortOperation, source,
                                        [&conflicts] { return conflicts.abortOperation(); });
    co_return co_await std::move(running);
}

QCoro::Task<bool> RepositoryActions::forceAbortMerge(AnalyticsSource source) {
    uiState_.setShowForceAbortMerge(false);
    dismissResolveAll();
    auto& conflicts = context_.conflictManager();
    return runConflictOperation(AnalyticsGitOperation::abortOperation, source,
                                [&conflicts] { return conflicts.forceAbortMerge(); });
}

QCoro::Task<bool> RepositoryActions::advanceResolvedStop(AnalyticsSource source) {
    LifetimeGuard guard(this);
    try {
        auto reloading = context_.refreshWorkingTree();
        co_await std::move(reloading);
    } catch (...) {
        // Decided on the state loaded before.
    }
    if (!guard) co_return false;
    auto& conflicts = context_.conflictManager();
    if (context_.isEmptyStop()) {
        auto skipping = runConflictOperation(AnalyticsGitOperation::skipOperation, source,
                                             [&conflicts] { return conflicts.skipOperation(); });
        co_return co_await std::move(skipping);
    }
    auto continuing = runConflictOperation(AnalyticsGitOperation::continueOperation, source,
                                           [&conflicts] { return conflicts.continueOperation(); });
    co_return co_await std::move(continuing);
}

QCoro::Task<bool> RepositoryActions::resolveDeleteConflict(std::string filePath, bool keepFile, bool keepBase,
                                                           AnalyticsSource source) {
    // The file may be gone afterwards: its diff must not stay open.
    if (const auto& selected = selection_.selectedFile(); selected && selected->path() == filePath) {
        selection_.deselectFile();
    }
    LifetimeGuard guard(this);
    auto& conflicts = context_.conflictManager();
    auto running = runGitOperation(
        AnalyticsGitOperation::resolveDeleteConflict, source, noCount,
        [&conflicts, filePath, keepFile, keepBase] { return conflicts.resolveDeleteConflict(filePath, keepFile, keepBase); });
    const bool succeeded = co_await std::move(running);
    if (succeeded && guard) {
        analyticsReporter_.track(ConflictAnalyticsEvent::deleteConflictResolved(deleteConflictChoice(keepFile, keepBase)));
    }
    co_return succeeded;
}

// language-model resolution

QCoro::Task<std::optional<std::string>> RepositoryActions::readHead() {
    const EngineClient engine(context_.repository(), this);
    try {
        co_return co_await engine.call(&kelvane::RefReadable::resolveCommit, std::string("HEAD"));
    } catch (...) {
        co_return std::nullopt;
    }
}

void RepositoryActions::dismissResolveAll() {
    if (auto* progress = uiState_.batchResolve()) progress->cancel();
    uiState_.setBatchResolve(nullptr);
    batchResolve_.reset();
}

std::shared_ptr<RepositoryActions::Progress> RepositoryActions::beginBatchResolve() {
    if (!resolveFlows_) return nullptr;
    if (const auto* current = uiState_.batchResolve(); current && current->isRunning()) return nullptr;
    auto progress = std::make_shared<Progress>();
    progress->setTask(CancellationToken());
    batchResolve_ = progress;
    uiState_.setBatchResolve(progress.get());
    return progress;
}

void RepositoryActions::endBatchResolve(const Progress* progress) {
    if (batchResolve_.get() != progress) return;
    batchResolve_.reset();
    uiState_.setBatchResolve(nullptr);
}

namespace {

void reportUnexpectedFlowFailure(std::exception_ptr error) {
    // The flows end every failure in their progress; only a cancellation
    // (the facade went away) may reach here.
    if (!isCancellation(error)) qWarning("conflict resolution flow ended with an unexpected failure");
}

}  // namespace

void RepositoryActions::startResolveAllConflicts(AnalyticsSource source) {
    auto progress = beginBatchResolve();
    if (!progress) return;
    const auto token = *progress->task();
    startDetached(resolveAllConflicts(QPointer<RepositoryActions>(this), progress, token, source),
                  reportUnexpectedFlowFailure);
}

void RepositoryActions::startResolveConflicts(kelvane::WorkingTreeFile file, AnalyticsSource) {
    auto progress = beginBatchResolve();
    if (!progress) return;
    const auto token = *progress->task();
    startDetached(resolveConflicts(QPointer<RepositoryActions>(this), std::move(file), progress, token),
                  reportUnexpectedFlowFailure);
}

namespace {

using RoundOutcome = ConflictBatchResolveFlowProtocol::RoundOutcome;

// A round that fails instead of answering ends the flow as failed, never
// leaving the sheet spinning.
QCoro::Task<std::optional<RoundOutcome>> runRound(ConflictBatchResolveFlowProtocol& flow,
                                                  std::vector<kelvane::WorkingTreeFile> files,
                                                  ConflictBatchResolveProgress& progress) {
    try {
        auto round = flow.resolveRound(std::move(files), progress);
        co_return co_await std::move(round);
    } catch (...) {
        if (isCancellation(std::current_exception())) co_return RoundOutcome::cancelled;
        co_return std::nullopt;
    }
}

}  // namespace

QCoro::Task<void> RepositoryActions::resolveAllConflicts(QPointer<RepositoryActions> self,
                                                         std::shared_ptr<Progress> progress, CancellationToken token,
                                                         AnalyticsSource source) {
    if (!self) co_return;
    auto flow = self->resolveFlows_();
    if (!flow) {
        progress->finish(Progress::Finish::failed);
        co_return;
    }
    auto reading = rebaseInProgressRange(self->context_.repository());
    const auto range = co_await std::move(reading);
    while (true) {
        if (!self) co_return;
        if (token.isCancelled()) {
            progress->finish(Progress::Finish::cancelled);
            co_return;
        }
        const auto files = self->context_.workingTreeManager().conflictedFiles();
        if (!files.empty()) {
            auto round = runRound(*flow, files, *progress);
            const auto outcome = co_await std::move(round);
            if (!self) co_return;
            if (!outcome) {
                progress->finish(Progress::Finish::failed);
                co_return;
            }
            if (*outcome == RoundOutcome::cancelled || token.isCancelled()) {
                progress->finish(Progress::Finish::cancelled);
                co_return;
            }
            if (*outcome == RoundOutcome::needsAttention) {
                progress->finish(Progress::Finish::needsAttention);
                co_return;
            }
        }
        if (self->context_.conflictManager().currentOperation()) {
            progress->setPhase(Progress::Phase{Progress::Phase::Case::continuing});
            auto readingHead = self->readHead();
            const auto headBefore = co_await std::move(readingHead);
            if (!self) co_return;
            auto advancing = self->advanceResolvedStop(source);
            const bool advanced = co_await std::move(advancing);
            if (!self) co_return;
            const bool stoppedAgain = self->context_.workingTreeManager().hasUnmergedFiles();
            if (!advanced) {
                // git fails a continue that commits the resolved step and then
                // stops on the next one; only a HEAD that moved tells them apart
                // from a continue that did nothing.
                bool movedOn = false;
                if (stoppedAgain && self->context_.conflictManager().currentOperation()) {
                    auto readingAgain = self->readHead();
                    const auto headAfter = co_await std::move(readingAgain);
                    if (!self) co_return;
                    movedOn = headAfter && headAfter != headBefore;
                }
                if (!movedOn) {
                    progress->finish(Progress::Finish::failed);
                    co_return;
                }
            }
            // The next step stopped on new conflicts: another round.
            if (stoppedAgain) {
                progress->setRound(progress->round() + 1);
                continue;
            }
        }
        if (token.isCancelled()) {
            progress->finish(Progress::Finish::cancelled);
            co_return;
        }
        auto presenting = self->presentRebaseSummaryIfFinished(range);
        co_await std::move(presenting);
        if (self) self->endBatchResolve(progress.get());
        co_return;
    }
}

QCoro::Task<void> RepositoryActions::resolveConflicts(QPointer<RepositoryActions> self, kelvane::WorkingTreeFile file,
                                                      std::shared_ptr<Progress> progress, CancellationToken token) {
    if (!self) co_return;
    auto flow = self->resolveFlows_();
    if (!flow) {
        progress->finish(Progress::Finish::failed);
        co_return;
    }
    std::vector<kelvane::WorkingTreeFile> files{file};
    auto round = runRound(*flow, std::move(files), *progress);
    const auto outcome = co_await std::move(round);
    if (!self) co_return;
    if (!outcome) {
        progress->finish(Progress::Finish::failed);
    } else if (*outcome == RoundOutcome::cancelled || token.isCancelled()) {
        progress->finish(Progress::Finish::cancelled);
    } else if (*outcome == RoundOutcome::allResolved) {
        self->endBatchResolve(progress.get());
    } else {
        // The sheet closes; the progress stays so the editor shows the
        // file's suggestions.
        progress->finish(Progress::Finish::needsAttention);
        progress->setIsPresented(false);
        GitFile review = GitFile::unstaged(std::move(file));
        // The editor that asked still shows the file as it was before the
        // run: chosen afresh, it loads what the run wrote and its suggestions.
        if (self->selection_.selectedFile() == review) self->selection_.deselectFile();
        self->selection_.setSelectedFile(std::move(review));
    }
}

}  // namespace nemora
