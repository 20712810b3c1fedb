/*
 * Carries out the user's repository actions, from staging one line to resolving a whole rebase,
 * and counts them for analytics. A typical action packs a manager's method and its arguments into
 * a body; runGitOperation() puts the started and the completed or failed events around it, and the
 * error router runs it, so the caller gets a bool and the failure has already been dealt with.
 * Rebases, pulls and conflict steps chain further reads and refreshes around that core. This
 * object may go away during an await, so its coroutines check a LifetimeGuard before they use
 * members again. Conflict resolution runs share one progress, owned by batchResolve_ and shown
 * through the UI state.
 */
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
#include <tuple>
#include <type_traits>
#include <utility>

namespace nemora {

namespace {

// Passed where an action carries no number of items, such as a hunk or "stage all". Actions on a
// single file pass 1, and those on a list pass its size.
constexpr std::optional<std::int64_t> noCount = std::nullopt;

std::int64_t countOf(const std::vector<std::string>& paths) { return static_cast<std::int64_t>(paths.size()); }

// Anything other than skip and abort counts as continue, so callers must pass one of the three
// conflict steps. A forced merge abort comes in as abortOperation and is counted as an abort.
ConflictAnalyticsEvent conflictClickedEvent(AnalyticsGitOperation operation, AnalyticsConflictOperation conflict) {
    switch (operation) {
    case AnalyticsGitOperation::skipOperation: return ConflictAnalyticsEvent::skipClicked(conflict);
    case AnalyticsGitOperation::abortOperation: return ConflictAnalyticsEvent::abortClicked(conflict);
    default: return ConflictAnalyticsEvent::continueClicked(conflict);
    }
}

// Has to sort operations the same way as conflictClickedEvent, or a click and its completion would
// no longer pair up. A new kind of step needs a case in both.
ConflictAnalyticsEvent conflictCompletedEvent(AnalyticsGitOperation operation, AnalyticsConflictOperation conflict) {
    switch (operation) {
    case AnalyticsGitOperation::skipOperation: return ConflictAnalyticsEvent::skipCompleted(conflict);
    case AnalyticsGitOperation::abortOperation: return ConflictAnalyticsEvent::aborted(conflict);
    default: return ConflictAnalyticsEvent::continueCompleted(conflict);
    }
}

AnalyticsConflictResolutionChoice analyticsChoice(DeleteConflictChoice choice) {
    switch (choice) {
    case DeleteConflictChoice::keepModified: return AnalyticsConflictResolutionChoice::keepFile;
    case DeleteConflictChoice::deleteFile: return AnalyticsConflictResolutionChoice::deleteFile;
    case DeleteConflictChoice::keepBase: return AnalyticsConflictResolutionChoice::keepBase;
    }
    // Reached by a value outside the listed choices, which is then counted as deleteFile.
    return AnalyticsConflictResolutionChoice::deleteFile;
}

}  // namespace

// resolveFlows may be empty: beginBatchResolve() then answers null and no conflict resolution run
// starts. The other actions do not depend on it.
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

// The core the actions go through. The router absorbs the body's error, so false means a failure
// that has already been routed, and callers should not show it again.
QCoro::Task<bool> RepositoryActions::runGitOperation(AnalyticsGitOperation operation, AnalyticsSource source,
                                                     std::optional<std::int64_t> itemCount, Body body) {
    // Taken before the body starts, so the duration spans the whole awaited work, including the
    // time it spends suspended.
    const auto start = clock_.now();
    analyticsReporter_.track(GitOperationAnalyticsEvent::started(operation, source));
    LifetimeGuard guard(this);
    auto running = errorRouter_.run(std::move(body));
    const bool succeeded = co_await std::move(running);
    // Throws when this object went away during the await. Neither closing event is sent then, and
    // a caller awaiting this task is left by the exception before it can touch its own members.
    guard.throwIfGone();
    if (succeeded) {
        // The cast drops fractions: 2.5 seconds give 2500, and 1.9 milliseconds give 1.
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - start).count();
        analyticsReporter_.track(GitOperationAnalyticsEvent::completed(operation, static_cast<qint64>(elapsed),
                                                                       itemCount));
    } else {
        // The real error type goes to the crash reporter through the router.
        analyticsReporter_.track(GitOperationAnalyticsEvent::failed(operation, QStringLiteral("handled_error")));
    }
    co_return succeeded;
}

namespace {

// Picks the context's getter from the manager type at compile time. The final assertion depends on
// Manager, so it fires when the template is used with an unlisted type and not when it is merely
// parsed. A new manager needs its own branch here.
template <typename Manager>
Manager& managerIn(RepositoryContext& context) {
    if constexpr (std::is_same_v<Manager, BranchManager>) return context.branchManager();
    else if constexpr (std::is_same_v<Manager, CommitManager>) return context.commitManager();
    else if constexpr (std::is_same_v<Manager, WorkingTreeManager>) return context.workingTreeManager();
    else if constexpr (std::is_same_v<Manager, StashManager>) return context.stashManager();
    else if constexpr (std::is_same_v<Manager, RefManager>) return context.refManager();
    else if constexpr (std::is_same_v<Manager, RemoteOperationsManager>) return context.remoteOperationsManager();
    else if constexpr (std::is_same_v<Manager, ConflictManager>) return context.conflictManager();
    else static_assert(sizeof(Manager) == 0, "not a manager of the repository context");
}

}  // namespace

// The router keeps the body alive while the task it returned runs, so the
// manager's task may refer to the copies the body holds.
template <typename Manager, typename... Params, typename... Args>
RepositoryActions::Body RepositoryActions::managerCall(QCoro::Task<void> (Manager::*method)(Params...),
                                                       Args&&... args) {
    // Default arguments do not apply through a pointer to a member function. Callers therefore
    // spell out all the values, such as the trailing false for checkoutBranch, and this check
    // turns a forgotten one into a readable message.
    static_assert(sizeof...(Params) == sizeof...(Args), "wrong number of arguments for this method");
    auto& manager = managerIn<Manager>(context_);
    // The values are stored as the method's own parameter types with references and const removed.
    // A const std::string& parameter is held as a string of its own, so the body does not refer to
    // the caller's frame.
    std::tuple<std::decay_t<Params>...> arguments(std::forward<Args>(args)...);
    return [&manager, method, arguments = std::move(arguments)] {
        // The stored values are passed as const references, so a parameter taken by value gets a
        // copy and the tuple stays intact. The manager is captured by reference and must outlive
        // the body.
        return std::apply([&](const auto&... values) { return (manager.*method)(values...); }, arguments);
    };
}

// The short road for an action that is one manager call. An action with several steps writes its
// own body and calls runGitOperation directly.
template <typename Manager, typename... Params, typename... Args>
QCoro::Task<bool> RepositoryActions::forward(AnalyticsGitOperation operation, AnalyticsSource source,
                                             std::optional<std::int64_t> itemCount,
                                             QCoro::Task<void> (Manager::*method)(Params...), Args&&... args) {
    return runGitOperation(operation, source, itemCount, managerCall(method, std::forward<Args>(args)...));
}

// Hands the tracker the deletion together with a reload of the branches. Branches and tags both
// come through here, under the same kind. The context is captured as a pointer, so the body does
// not need this object while it is suspended.
RepositoryActions::Body RepositoryActions::trackedDeletion(std::string name, Body remove) {
    auto* context = &context_;
    return [context, name = std::move(name), remove = std::move(remove)]() -> QCoro::Task<void> {
        auto performing = context->refOperations().perform(RefOperation::Kind::deleteLocal(), name, remove,
                                                           [context] { return context->refreshBranches(); });
        co_await std::move(performing);
    };
}

QCoro::Task<bool> RepositoryActions::commit(std::string message, AnalyticsSource source) {
    return forward(AnalyticsGitOperation::commit, source, noCount, &CommitManager::commit, std::move(message));
}

QCoro::Task<bool> RepositoryActions::checkoutBranch(std::string name, bool createNew, AnalyticsSource source) {
    // One manager method serves both cases; the flag also decides under which name the action is
    // counted.
    const auto operation = createNew ? AnalyticsGitOperation::createBranch : AnalyticsGitOperation::checkoutBranch;
    return forward(operation, source, noCount, &BranchManager::checkoutBranch, std::move(name), createNew, false);
}

QCoro::Task<bool> RepositoryActions::checkoutMatchingRemote(std::string branch, std::string remoteBranch,
                                                            AnalyticsSource source) {
    // No dropped tip is given, so the variant below makes the manager call for both methods and
    // hands on an empty value.
    return checkoutMatchingRemoteDroppingCommits(std::move(branch), std::move(remoteBranch), std::nullopt, source);
}

QCoro::Task<bool> RepositoryActions::checkoutMatchingRemoteDroppingCommits(std::string branch, std::string remoteBranch,
                                                                           std::optional<std::string> droppedTip,
                                                                           AnalyticsSource source) {
    return forward(AnalyticsGitOperation::checkoutBranch, source, noCount, &BranchManager::checkoutMatchingRemote,
                   std::move(branch), std::move(remoteBranch), false, std::move(droppedTip));
}

// Takes the kind of request the router stores when it opens the carry prompt. The kind picks the
// name for analytics, so a carried action is counted like the plain one. A request that creates a
// branch from a commit counts as createBranchFromCommit; one that creates no branch counts as a
// checkout.
QCoro::Task<bool> RepositoryActions::carryChanges(CarryRequest request, AnalyticsSource source) {
    const auto operation = request.kind == CarryRequest::Kind::createBranch ? AnalyticsGitOperation::createBranch
                           : request.kind == CarryRequest::Kind::createBranchFromCommit
                               ? AnalyticsGitOperation::createBranchFromCommit
                               : AnalyticsGitOperation::checkoutBranch;
    return forward(operation, source, noCount, &BranchManager::carry, std::move(request));
}

QCoro::Task<bool> RepositoryActions::createBranchFromCommit(std::string name, std::string commit,
                                                            AnalyticsSource source) {
    // The trailing false fills the manager method's last parameter, which has to be written out
    // because the call goes through a member pointer.
    return forward(AnalyticsGitOperation::createBranchFromCommit, source, noCount,
                   &BranchManager::createBranchFromCommit, std::move(name), std::move(commit), false);
}

// A deletion of the same branch or tag already running is refused by the
// tracker without an error: the action then completes having done nothing.
QCoro::Task<bool> RepositoryActions::deleteBranch(std::string name, AnalyticsSource source) {
    // The name is copied into the call here, because the next statement moves the original into
    // the tracker's entry.
    auto remove = managerCall(&BranchManager::deleteBranch, name);
    return runGitOperation(AnalyticsGitOperation::deleteBranch, source, noCount,
                           trackedDeletion(std::move(name), std::move(remove)));
}

QCoro::Task<bool> RepositoryActions::merge(std::string branch, AnalyticsSource source) {
    // merge is overloaded in BranchManager, so a bare member pointer would be ambiguous. qOverload
    // names the version with a single branch.
    return forward(AnalyticsGitOperation::merge, source, noCount, qOverload<std::string>(&BranchManager::merge),
                   std::move(branch));
}

QCoro::Task<bool> RepositoryActions::merge(std::string branch, std::string into, AnalyticsSource source) {
    // The two-branch version; both parameters are strings, so a swapped pair would still compile.
    return forward(AnalyticsGitOperation::merge, source, noCount,
                   qOverload<std::string, std::string>(&BranchManager::merge), std::move(branch), std::move(into));
}

QCoro::Task<bool> RepositoryActions::rebase(std::optional<std::string> branch, std::string onto,
                                            AnalyticsSource source) {
    LifetimeGuard guard(this);
    // Worked out before the rebase, because afterwards the branch points at the rewritten commits.
    // branch and onto are passed without a move, as the rebase below still needs them.
    auto computing = rebaseRange(context_.repository(), branch, onto);
    const auto range = co_await std::move(computing);
    // Returns before anything was started, so no event is sent for this action.
    if (!guard) co_return false;
    auto running = forward(AnalyticsGitOperation::rebase, source, noCount, &BranchManager::rebase, std::move(branch),
                           std::move(onto));
    const bool succeeded = co_await std::move(running);
    // No guard check is needed before the member call: runGitOperation leaves by an exception when
    // this object is gone. A rebase that stopped on a conflict counts as a failure, and its
    // summary waits for the step that finishes it.
    if (succeeded) {
        auto presenting = presentRebaseSummaryIfFinished(range);
        co_await std::move(presenting);
    }
    co_return succeeded;
}

// Best effort, with the handler at the end taking all failures. That includes the exception the
// guard throws, so this task ends normally even when the object is gone, and callers have to check
// their own guard before they use members again.
QCoro::Task<void> RepositoryActions::presentRebaseSummaryIfFinished(std::optional<RebaseRange> range) {
    LifetimeGuard guard(this);
    try {
        // Without a range from the caller, the one of a rebase in progress is tried. When there is
        // none either, nothing can be compared and nothing is shown.
        if (!range) {
            auto reading = rebaseInProgressRange(context_.repository());
            range = co_await std::move(reading);
            guard.throwIfGone();
            if (!range) co_return;
        }
        const EngineClient engine(context_.repository(), this);
        const auto operation = co_await engine.call(&kelvane::ConflictReadable::conflictOperation);
        // An operation still open means the rebase stopped part way, so there is no finished
        // result to sum up yet.
        if (operation) co_return;
        auto making = RebaseSummary::make(*range, context_.repository());
        auto summary = co_await std::move(making);
        guard.throwIfGone();
        // make() may answer with none, for instance when the patches all stayed the same. That
        // answer is handed on to the UI state as well.
        uiState_.setRebaseSummary(std::move(summary));
    } catch (...) {
        // Nothing is presented; the rebase itself succeeded.
    }
}

QCoro::Task<bool> RepositoryActions::reset(std::string target, kelvane::ResetMode mode, AnalyticsSource source) {
    return forward(AnalyticsGitOperation::reset, source, noCount, &BranchManager::reset, std::move(target), mode);
}

QCoro::Task<bool> RepositoryActions::resetCurrentBranchToRemote(std::string ref, std::string branch,
                                                                AnalyticsSource source) {
    // The order turns round here: this method takes the ref first, the manager takes the branch
    // first. Both are strings, so the compiler would not notice a swap. A hard reset also throws
    // away uncommitted changes to tracked files.
    return forward(AnalyticsGitOperation::reset, source, noCount, &BranchManager::resetBranch, std::move(branch),
                   std::move(ref), kelvane::ResetMode::hard);
}

QCoro::Task<bool> RepositoryActions::cherryPick(std::string hash, AnalyticsSource source) {
    return forward(AnalyticsGitOperation::cherryPick, source, noCount, &CommitManager::cherryPick, std::move(hash));
}

QCoro::Task<bool> RepositoryActions::revertCommit(std::string hash, AnalyticsSource source) {
    return forward(AnalyticsGitOperation::revertCommit, source, noCount, &CommitManager::revertCommit,
                   std::move(hash));
}

QCoro::Task<bool> RepositoryActions::stageFile(std::string path, AnalyticsSource source) {
    return forward(AnalyticsGitOperation::stageFile, source, 1, &WorkingTreeManager::stageFile, std::move(path));
}

QCoro::Task<bool> RepositoryActions::unstageFile(std::string path, AnalyticsSource source) {
    return forward(AnalyticsGitOperation::unstageFile, source, 1, &WorkingTreeManager::unstageFile, std::move(path));
}

QCoro::Task<bool> RepositoryActions::stageFiles(std::vector<std::string> paths, AnalyticsSource source) {
    // std::move is just a cast at this point. The vector is emptied inside managerCall, after the
    // argument list, countOf included, has been evaluated, so three paths are still counted as 3.
    return forward(AnalyticsGitOperation::stageFiles, source, countOf(paths), &WorkingTreeManager::stageFiles,
                   std::move(paths));
}

QCoro::Task<bool> RepositoryActions::unstageFiles(std::vector<std::string> paths, AnalyticsSource source) {
    return forward(AnalyticsGitOperation::unstageFiles, source, countOf(paths), &WorkingTreeManager::unstageFiles,
                   std::move(paths));
}

QCoro::Task<bool> RepositoryActions::stageAllFiles(AnalyticsSource source) {
    return forward(AnalyticsGitOperation::stageAll, source, noCount, &WorkingTreeManager::stageAllFiles);
}

QCoro::Task<bool> RepositoryActions::unstageAllFiles(AnalyticsSource source) {
    return forward(AnalyticsGitOperation::unstageAll, source, noCount, &WorkingTreeManager::unstageAllFiles);
}

QCoro::Task<bool> RepositoryActions::stageHunk(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file,
                                               AnalyticsSource source) {
    // Hunk and file are held by the body as its own values, so the diff on screen may be reloaded
    // or closed while git works.
    return forward(AnalyticsGitOperation::stageHunk, source, noCount, &WorkingTreeManager::stageHunk, std::move(hunk),
                   std::move(file));
}

QCoro::Task<bool> RepositoryActions::unstageHunk(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file,
                                                 AnalyticsSource source) {
    return forward(AnalyticsGitOperation::unstageHunk, source, noCount, &WorkingTreeManager::unstageHunk,
                   std::move(hunk), std::move(file));
}

QCoro::Task<bool> RepositoryActions::stageLine(std::int64_t lineIndex, DiffLineModel line, kelvane::DiffHunk hunk,
                                               kelvane::WorkingTreeFile file, AnalyticsSource source) {
    // The index travels with the line, its hunk and its file. All four must come from the same
    // diff, since the index has no meaning in another one.
    return forward(AnalyticsGitOperation::stageLine, source, noCount, &WorkingTreeManager::stageLine, lineIndex,
                   std::move(line), std::move(hunk), std::move(file));
}

QCoro::Task<bool> RepositoryActions::unstageLine(std::int64_t lineIndex, DiffLineModel line, kelvane::DiffHunk hunk,
                                                 kelvane::WorkingTreeFile file, AnalyticsSource source) {
    return forward(AnalyticsGitOperation::unstageLine, source, noCount, &WorkingTreeManager::unstageLine, lineIndex,
                   std::move(line), std::move(hunk), std::move(file));
}

QCoro::Task<bool> RepositoryActions::discardFile(std::string path, AnalyticsSource source) {
    return forward(AnalyticsGitOperation::discardFile, source, 1, &WorkingTreeManager::discardFile, std::move(path));
}

QCoro::Task<bool> RepositoryActions::discardStagedFile(std::string path, AnalyticsSource source) {
    return forward(AnalyticsGitOperation::discardStagedFile, source, 1, &WorkingTreeManager::discardStagedFile,
                   std::move(path));
}

QCoro::Task<bool> RepositoryActions::discardHunk(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file,
                                                 AnalyticsSource source) {
    return forward(AnalyticsGitOperation::discardHunk, source, noCount, &WorkingTreeManager::discardHunk,
                   std::move(hunk), std::move(file));
}

QCoro::Task<bool> RepositoryActions::revertHunk(kelvane::DiffHunk hunk, std::string path, AnalyticsSource source) {
    return forward(AnalyticsGitOperation::revertHunk, source, noCount, &WorkingTreeManager::revertHunk,
                   std::move(hunk), std::move(path));
}

QCoro::Task<bool> RepositoryActions::discardAllFiles(AnalyticsSource source) {
    return forward(AnalyticsGitOperation::discardAll, source, noCount, &WorkingTreeManager::discardAllFiles);
}

QCoro::Task<bool> RepositoryActions::discardUnstagedChanges(AnalyticsSource source) {
    return forward(AnalyticsGitOperation::discardUnstaged, source, noCount,
                   &WorkingTreeManager::discardUnstagedChanges);
}

QCoro::Task<bool> RepositoryActions::ignore(std::string pattern, AnalyticsSource source) {
    return forward(AnalyticsGitOperation::ignore, source, noCount, &WorkingTreeManager::ignore, std::move(pattern));
}

QCoro::Task<bool> RepositoryActions::stashFile(std::string path, std::optional<std::string> message,
                                               AnalyticsSource source) {
    return forward(AnalyticsGitOperation::stashFile, source, 1, &StashManager::stashFile, std::move(path),
                   std::move(message));
}

QCoro::Task<bool> RepositoryActions::stashFiles(std::vector<std::string> paths, std::optional<std::string> message,
                                                AnalyticsSource source) {
    // Counted before the paths are moved, as in stageFiles. The message stays optional all the way
    // to the manager.
    return forward(AnalyticsGitOperation::stashFiles, source, countOf(paths), &StashManager::stashFiles,
                   std::move(paths), std::move(message));
}

QCoro::Task<bool> RepositoryActions::dropStash(std::string id, AnalyticsSource source) {
    return forward(AnalyticsGitOperation::dropStash, source, noCount, &StashManager::dropStash, std::move(id));
}

QCoro::Task<bool> RepositoryActions::popStash(std::string id, AnalyticsSource source) {
    return forward(AnalyticsGitOperation::popStash, source, noCount, &StashManager::popStash, std::move(id));
}

QCoro::Task<bool> RepositoryActions::applyStash(std::string id, AnalyticsSource source) {
    return forward(AnalyticsGitOperation::applyStash, source, noCount, &StashManager::applyStash, std::move(id));
}

QCoro::Task<bool> RepositoryActions::createTag(std::string name, std::string ref, std::optional<std::string> message,
                                               AnalyticsSource source) {
    return forward(AnalyticsGitOperation::createTag, source, noCount, &RefManager::createTag, std::move(name),
                   std::move(ref), std::move(message));
}

QCoro::Task<bool> RepositoryActions::deleteTag(std::string name, AnalyticsSource source) {
    // Copied for the same reason as in deleteBranch: the tracker's entry takes the original name
    // afterwards.
    auto remove = managerCall(&RefManager::deleteTag, name);
    return runGitOperation(AnalyticsGitOperation::deleteTag, source, noCount,
                           trackedDeletion(std::move(name), std::move(remove)));
}

QCoro::Task<bool> RepositoryActions::pushTag(std::string name, AnalyticsSource source) {
    // The false asks for an ordinary push. moveTag passes true, because there the remote may hold
    // the tag at its old place.
    return forward(AnalyticsGitOperation::pushTag, source, noCount, &RemoteOperationsManager::pushTag,
                   std::move(name), false);
}

QCoro::Task<bool> RepositoryActions::deleteRemoteTag(std::string name, AnalyticsSource source) {
    return forward(AnalyticsGitOperation::deleteRemoteTag, source, noCount, &RemoteOperationsManager::deleteRemoteTag,
                   std::move(name));
}

QCoro::Task<bool> RepositoryActions::moveTag(std::string name, std::string target, bool push,
                                             AnalyticsSource source) {
    // The body captures the context and copies of the values, not this object, so it stays valid
    // for as long as the context does.
    auto* context = &context_;
    return runGitOperation(AnalyticsGitOperation::moveTag, source, noCount,
                           [context, name, target, push]() -> QCoro::Task<void> {
                               // Both steps count as one operation. A failed move skips the push,
                               // and a failed push reports the whole action as failed although the
                               // local tag has already moved.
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
    return forward(AnalyticsGitOperation::deleteRemoteBranch, source, noCount,
                   &RemoteOperationsManager::deleteRemoteBranch, std::move(name), std::move(expectedCommit));
}

QCoro::Task<bool> RepositoryActions::push(AnalyticsSource source) {
    // An empty qOverload names the push without parameters. When the remote rejects it, the router
    // opens the force-push prompt; nothing here forces by itself.
    return forward(AnalyticsGitOperation::push, source, noCount, qOverload<>(&RemoteOperationsManager::push));
}

QCoro::Task<bool> RepositoryActions::push(std::string branch, AnalyticsSource source) {
    // Pushes the named branch, which need not be the current one as far as this call is concerned;
    // the overload with a string is chosen for it.
    return forward(AnalyticsGitOperation::push, source, noCount,
                   qOverload<std::string>(&RemoteOperationsManager::push), std::move(branch));
}

QCoro::Task<bool> RepositoryActions::forcePush(AnalyticsSource source) {
    return forward(AnalyticsGitOperation::forcePush, source, noCount, &RemoteOperationsManager::forcePush);
}

QCoro::Task<bool> RepositoryActions::pull(AnalyticsSource source) {
    return forward(AnalyticsGitOperation::pull, source, noCount, &RemoteOperationsManager::pull);
}

QCoro::Task<bool> RepositoryActions::pull(std::string branch, AnalyticsSource source) {
    // On the right branch already, so the plain pull does the work and sends the events. Going on
    // would start with a checkout that changes nothing.
    if (context_.currentBranchName() == branch) return pull(source);
    auto* context = &context_;
    return runGitOperation(AnalyticsGitOperation::pull, source, noCount, [context, branch]() -> QCoro::Task<void> {
        // Checkout and pull count as one operation, and a failed checkout skips the pull. The
        // branch stays checked out afterwards: from main, pulling dev leaves the user on dev.
        auto checkingOut = context->branchManager().checkoutBranch(branch, false);
        co_await std::move(checkingOut);
        auto pulling = context->remoteOperationsManager().pull();
        co_await std::move(pulling);
    });
}

// Folds several cases into an empty answer: no branch given, the read failed, no upstream is set,
// or this object went away. The pull variants then return false without an event or an alert. A
// filled answer in turn proves that a branch was given.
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
    // The result sits in this frame, so it can be read after the guard was tested; a name found
    // for an object that is gone is dropped.
    if (!guard || !upstream) co_return std::nullopt;
    co_return upstream->refName();
}

// Rebases the branch onto its upstream ref. The method makes no fetch of its own: it looks up the
// ref, computes the range, runs the rebase, then tries to present the summary.
QCoro::Task<bool> RepositoryActions::pullRebase(std::optional<std::string> branch, AnalyticsSource source) {
    LifetimeGuard guard(this);
    auto reading = upstreamRefName(branch);
    const auto upstream = co_await std::move(reading);
    if (!guard || !upstream) co_return false;
    // No branch is named here, matching the rebase call in the body, so that the range and the
    // rebase speak of the same commits.
    auto computing = rebaseRange(context_.repository(), std::nullopt, *upstream);
    const auto range = co_await std::move(computing);
    if (!guard) co_return false;
    auto& branches = context_.branchManager();
    // branch can be dereferenced because upstreamRefName answers with a value only for a branch
    // that is set. Both names are copied into the body, and the manager is captured by reference.
    auto running = runGitOperation(AnalyticsGitOperation::pullRebase, source, noCount,
                                   [&branches, branch = *branch, onto = *upstream]() -> QCoro::Task<void> {
                                       // The branch was chosen before several awaits, and another
                                       // one may be checked out by now. The check stands first
                                       // because the rebase itself names no branch; when it
                                       // throws, the rebase is skipped.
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

// Takes the same first steps as pullRebase, then merges. There is no range and no summary, as a
// merge does not rewrite the branch's commits.
QCoro::Task<bool> RepositoryActions::pullMerge(std::optional<std::string> branch, AnalyticsSource source) {
    LifetimeGuard guard(this);
    auto reading = upstreamRefName(branch);
    const auto upstream = co_await std::move(reading);
    if (!guard || !upstream) co_return false;
    auto& branches = context_.branchManager();
    auto running = runGitOperation(AnalyticsGitOperation::pullMerge, source, noCount,
                                   [&branches, branch = *branch, from = *upstream]() -> QCoro::Task<void> {
                                       // Checked before the merge for the same reason as in
                                       // pullRebase: merge(from) does not say which branch
                                       // receives the changes.
                                       co_await branches.requireCurrent(branch);
                                       co_await branches.merge(from);
                                   });
    co_return co_await std::move(running);
}

QCoro::Task<bool> RepositoryActions::pullResetToRemote(std::optional<std::string> branch, AnalyticsSource source) {
    LifetimeGuard guard(this);
    auto reading = upstreamRefName(branch);
    const auto upstream = co_await std::move(reading);
    if (!guard || !upstream) co_return false;
    // For main with the upstream origin/main this becomes resetBranch with main, origin/main and
    // hard. Local commits that the upstream lacks leave the branch, and uncommitted changes to
    // tracked files are lost.
    auto resetting = forward(AnalyticsGitOperation::reset, source, noCount, &BranchManager::resetBranch, *branch,
                             *upstream, kelvane::ResetMode::hard);
    co_return co_await std::move(resetting);
}

QCoro::Task<bool> RepositoryActions::fetch(AnalyticsSource source) {
    return forward(AnalyticsGitOperation::fetch, source, noCount, &RemoteOperationsManager::fetch);
}

QCoro::Task<bool> RepositoryActions::createAndPush(QString name, bool isPrivate, AnalyticsSource source) {
    auto& remote = context_.remoteOperationsManager();
    auto* uiState = &uiState_;
    return runGitOperation(AnalyticsGitOperation::createRemote, source, noCount,
                           [&remote, uiState, name, isPrivate]() -> QCoro::Task<void> {
                               auto creating = remote.createAndPush(name, isPrivate);
                               co_await std::move(creating);
                               // Reached when creating and pushing both went through. After a
                               // failure the exception skips this line, and the sheet stays open
                               // for another try.
                               uiState->setShowCreateRemoteRepo(false);
                           });
}

// undo and redo

QCoro::Task<bool> RepositoryActions::performUndo(AnalyticsSource source) {
    // The body gets the context as a pointer, so the history step can go on without reaching back
    // into this object.
    auto* context = &context_;
    return runHistoryStep(AnalyticsGitOperation::undo, source,
                          [context] { return context->actionHistory().undo(*context); });
}

QCoro::Task<bool> RepositoryActions::performRedo(AnalyticsSource source) {
    auto* context = &context_;
    return runHistoryStep(AnalyticsGitOperation::redo, source,
                          [context] { return context->actionHistory().redo(*context); });
}

// Shared end of undo and redo. Both can bring uncommitted changes back, and the selection then
// moves to the working tree so that the user sees them.
QCoro::Task<bool> RepositoryActions::runHistoryStep(AnalyticsGitOperation operation, AnalyticsSource source,
                                                    Body body) {
    LifetimeGuard guard(this);
    auto running = runGitOperation(operation, source, noCount, std::move(body));
    const bool succeeded = co_await std::move(running);
    // Not tied to the result: a step that failed part way may have left changes as well.
    if (guard && context_.hasChanges()) selection_.showWorkingTreeIfNeeded();
    co_return succeeded;
}

// conflict steps

QCoro::Task<bool> RepositoryActions::runConflictOperation(AnalyticsGitOperation operation, AnalyticsSource source,
                                                          Body body) {
    // Surrounds a continue, skip or abort with its own pair of events, on top of those of
    // runGitOperation, and refreshes the repository in between. The result is true when both the
    // step and the refresh went through.
    LifetimeGuard guard(this);
    // Read before the step, because a step that finishes the operation leaves none to read. The
    // completed event needs the same value as the clicked one.
    const auto conflict = analyticsConflictOperation(context_.currentOperation());
    analyticsReporter_.track(conflictClickedEvent(operation, conflict));
    auto running = runGitOperation(operation, source, noCount, std::move(body));
    const bool succeeded = co_await std::move(running);
    if (!guard) co_return false;
    // The working tree shows where the operation stands, whatever happened.
    auto* context = &context_;
    // Goes through the router, so a failed refresh reaches the user like any other failure. It
    // skips runGitOperation, since a refresh is not an action to count.
    auto reloading = errorRouter_.run([context, succeeded]() -> QCoro::Task<void> {
        auto tree = context->refreshWorkingTree();
        co_await std::move(tree);
        // Branches and commits are read again after a step that succeeded; after a failed one the
        // working tree alone is refreshed.
        if (!succeeded) co_return;
        auto branches = context->refreshBranches();
        co_await std::move(branches);
        auto commits = context->refreshCommits();
        co_await std::move(commits);
    });
    const bool refreshed = co_await std::move(reloading);
    if (!guard) co_return false;
    // A step that worked with a refresh that failed still gives false: the selection would
    // otherwise be updated from lists that are out of date.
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
    // After a failed step there is no summary to try for, and after this object is gone none can
    // be shown. In the second case the step's own result is still returned.
    if (!guard || !succeeded) co_return succeeded;
    // Without a range no rebase was found before the step, as during a merge. Calling the
    // presenter anyway would make it search for one itself.
    if (range) {
        auto presenting = presentRebaseSummaryIfFinished(range);
        co_await std::move(presenting);
    }
    co_return succeeded;
}

QCoro::Task<bool> RepositoryActions::continueOperation(AnalyticsSource source) {
    // The summary appears if this was the last step. When the rebase stops again, the presenter
    // finds the operation still open and shows nothing.
    return stepAndPresentRebaseSummary(AnalyticsGitOperation::continueOperation, source,
                                       managerCall(&ConflictManager::continueOperation));
}

QCoro::Task<bool> RepositoryActions::skipOperation(AnalyticsSource source) {
    // A skip can finish a rebase just as a continue can, so it takes the same way through the
    // summary.
    return stepAndPresentRebaseSummary(AnalyticsGitOperation::skipOperation, source,
                                       managerCall(&ConflictManager::skipOperation));
}

QCoro::Task<bool> RepositoryActions::abortOperation(AnalyticsSource source,
                                                    std::optional<std::vector<std::string>> agreedToLose) {
    // First, so that a batch stops resolving files while the user is asked.
    dismissResolveAll();
    // Created after the dismissal, which uses members directly; from here on the guard covers the
    // awaits.
    LifetimeGuard guard(this);
    // The resolutions go with the abort, and no undo brings them back: the
    // user is asked first, and asked again when more were saved meanwhile.
    // A failed read is the caller's to show: nothing is aborted unasked.
    auto reading = context_.conflictManager().resolvedFiles();
    std::vector<std::string> resolved = co_await std::move(reading);
    if (!guard) co_return false;
    // Agreement has to cover all the files resolved by now. If the user agreed to lose a and b and
    // c was saved since, the question comes again with all three; if just a is left, the abort
    // goes on.
    const bool agreed = agreedToLose && std::all_of(resolved.begin(), resolved.end(), [&](const std::string& path) {
                            return std::find(agreedToLose->begin(), agreedToLose->end(), path) != agreedToLose->end();
                        });
    // With nothing resolved there is nothing to lose, so the abort runs without a question.
    if (!resolved.empty() && !agreed) {
        // Returns false with nothing aborted. The answer arrives as a new call that carries the
        // agreed paths.
        uiState_.setAbortQuestion(std::move(resolved));
        co_return false;
    }
    // No summary step here, unlike continue and skip: an aborted rebase has no result to compare.
    auto running = runConflictOperation(AnalyticsGitOperation::abortOperation, source,
                                        managerCall(&ConflictManager::abortOperation));
    co_return co_await std::move(running);
}

QCoro::Task<bool> RepositoryActions::forceAbortMerge(AnalyticsSource source) {
    // Closed before the step starts, because another failed abort makes the router open this
    // prompt again, and closing it later would hide that.
    uiState_.setShowForceAbortMerge(false);
    // Stops a running batch so that it does not go on resolving files of a merge being thrown
    // away. Resolved files are not asked about here, unlike in abortOperation.
    dismissResolveAll();
    return runConflictOperation(AnalyticsGitOperation::abortOperation, source,
                                managerCall(&ConflictManager::forceAbortMerge));
}

QCoro::Task<bool> RepositoryActions::advanceResolvedStop(AnalyticsSource source) {
    LifetimeGuard guard(this);
    try {
        // The choice below depends on the loaded state, so that is brought up to date first.
        auto reloading = context_.refreshWorkingTree();
        co_await std::move(reloading);
    } catch (...) {
        // Decided on the state loaded before.
    }
    if (!guard) co_return false;
    // A stop with nothing left to commit is skipped, for instance a commit whose change is already
    // in the target; any other is continued. No summary is presented from here:
    // resolveAllConflicts does that once, after its last step.
    auto advancing = context_.isEmptyStop()
                         ? runConflictOperation(AnalyticsGitOperation::skipOperation, source,
                                                managerCall(&ConflictManager::skipOperation))
                         : runConflictOperation(AnalyticsGitOperation::continueOperation, source,
                                                managerCall(&ConflictManager::continueOperation));
    co_return co_await std::move(advancing);
}

QCoro::Task<bool> RepositoryActions::resolveDeleteConflict(std::string filePath, DeleteConflictChoice choice,
                                                           AnalyticsSource source) {
    // The file may be gone afterwards: its diff must not stay open.
    if (const auto& selected = selection_.selectedFile(); selected && selected->path() == filePath) {
        selection_.deselectFile();
    }
    LifetimeGuard guard(this);
    // The path and the choice are passed as copies, since the choice is needed again for the event
    // below.
    auto running = forward(AnalyticsGitOperation::resolveDeleteConflict, source, noCount,
                           &ConflictManager::resolveDeleteConflict, filePath, choice);
    const bool succeeded = co_await std::move(running);
    if (succeeded && guard) {
        // Sent in addition to the completed event of runGitOperation, to tell which side the user
        // chose.
        analyticsReporter_.track(ConflictAnalyticsEvent::deleteConflictResolved(analyticsChoice(choice)));
    }
    co_return succeeded;
}

// language-model resolution

QCoro::Task<std::optional<std::string>> RepositoryActions::readHead() {
    // A HEAD that cannot be resolved, as in a repository without commits, gives an empty answer
    // instead of an error. advanceBatch compares two such answers.
    const EngineClient engine(context_.repository(), this);
    try {
        co_return co_await engine.call(&kelvane::RefReadable::resolveCommit, std::string("HEAD"));
    } catch (...) {
        co_return std::nullopt;
    }
}

void RepositoryActions::dismissResolveAll() {
    // The order matters: the progress is cancelled while it can still be reached, then the UI
    // state lets go of its bare pointer, and the owning pointer is released last. A run still in
    // flight holds its own share and stops when it next looks at its token.
    if (auto* progress = uiState_.batchResolve()) progress->cancel();
    uiState_.setBatchResolve(nullptr);
    batchResolve_.reset();
}

std::shared_ptr<RepositoryActions::Progress> RepositoryActions::beginBatchResolve() {
    // Null tells the callers to start nothing: either there is no way to make a flow, or another
    // run is still going. A progress that has finished but is still shown does not block; it is
    // replaced.
    if (!resolveFlows_) return nullptr;
    if (const auto* current = uiState_.batchResolve(); current && current->isRunning()) return nullptr;
    auto progress = std::make_shared<Progress>();
    // The start methods pass this token on to their coroutine, which looks at it between steps.
    progress->setTask(base::CancellationToken());
    batchResolve_ = progress;
    // The UI state gets a bare pointer, so batchResolve_ has to keep the progress alive for as
    // long as it is shown there.
    uiState_.setBatchResolve(progress.get());
    return progress;
}

void RepositoryActions::endBatchResolve(const Progress* progress) {
    // A run that was dismissed and followed by another finds a different progress here and must
    // leave it alone. If run A is dismissed and B has started, the late end of A returns without
    // closing B's sheet.
    if (batchResolve_.get() != progress) return;
    // The object survives this line because the calling coroutine still holds its own shared
    // pointer.
    batchResolve_.reset();
    uiState_.setBatchResolve(nullptr);
}

namespace {

// Nobody awaits the detached runs, so an error that leaves one would otherwise go unnoticed. A
// cancellation is expected and stays silent.
void reportUnexpectedFlowFailure(std::exception_ptr error) {
    // The flows end every failure in their progress; only a cancellation
    // (the facade went away) may reach here.
    if (!isCancellation(error)) qWarning("conflict resolution flow ended with an unexpected failure");
}

}  // namespace

std::unique_ptr<RepositoryActions::Flow> RepositoryActions::makeFlow(Progress& progress) {
    auto flow = resolveFlows_();
    // The progress is on screen by now. Without this it would look as if it were running for good,
    // since no coroutine is started to finish it.
    if (!flow) progress.finish(Progress::Finish::failed);
    return flow;
}

// Returns at once and leaves the work to a detached task. The task shares ownership of the
// progress, so a dismissal in the meantime does not pull it away from under the run.
void RepositoryActions::startResolveAllConflicts(AnalyticsSource source) {
    auto progress = beginBatchResolve();
    if (!progress) return;
    if (auto flow = makeFlow(*progress)) {
        startDetached(this, resolveAllConflicts(std::move(flow), progress, *progress->task(), source),
                      reportUnexpectedFlowFailure);
    }
}

// Uses the same slot as the run over all conflicts, so the two exclude each other: neither starts
// while the other is running.
void RepositoryActions::startResolveConflicts(kelvane::WorkingTreeFile file, AnalyticsSource) {
    auto progress = beginBatchResolve();
    if (!progress) return;
    if (auto flow = makeFlow(*progress)) {
        startDetached(this, resolveConflicts(std::move(flow), std::move(file), progress, *progress->task()),
                      reportUnexpectedFlowFailure);
    }
}

// Round after round, continuing the operation in between, until it finished
// or a round needs the user.
QCoro::Task<void> RepositoryActions::resolveAllConflicts(std::unique_ptr<Flow> flow,
                                                         std::shared_ptr<Progress> progress, base::CancellationToken token,
                                                         AnalyticsSource source) {
    LifetimeGuard guard(this);
    // Read before the first round, because the step that finishes the rebase removes what the
    // range is read from.
    auto reading = rebaseInProgressRange(context_.repository());
    const auto range = co_await std::move(reading);
    guard.throwIfGone();
    for (;;) {
        // Looked at before each round, so a cancel that came during the step before stops the run
        // before it touches the next files.
        if (token.isCancelled()) {
            progress->finish(Progress::Finish::cancelled);
            co_return;
        }
        // With no conflicted file left, for example when the user has resolved them by hand, the
        // round is skipped and the operation is continued straight away.
        if (auto files = context_.workingTreeManager().conflictedFiles(); !files.empty()) {
            auto resolving = resolveRound(*flow, std::move(files), *progress, token);
            const auto end = co_await std::move(resolving);
            guard.throwIfGone();
            // A value says how the run ends. An empty answer means the round resolved its files
            // and the operation can move on.
            if (end) {
                progress->finish(*end);
                co_return;
            }
        }
        // Conflicts can exist without an operation, as after applying a stash. Nothing has to be
        // continued then, so the resolved files complete the run.
        if (!context_.conflictManager().currentOperation()) break;
        auto advancing = advanceBatch(*progress, source);
        const auto advance = co_await std::move(advancing);
        guard.throwIfGone();
        if (advance == Advance::failed) {
            progress->finish(Progress::Finish::failed);
            co_return;
        }
        if (advance == Advance::finished) break;
        // Reached when the operation stopped on new conflicts. A rebase with conflicts at two
        // commits comes by once: first round, stopped again, second round, finished.
        progress->setRound(progress->round() + 1);
    }
    // Catches a cancel that came during the last step, so that no summary opens after the user has
    // turned away.
    if (token.isCancelled()) {
        progress->finish(Progress::Finish::cancelled);
        co_return;
    }
    // The range may be empty here. The presenter then looks for a rebase in progress and, finding
    // none, shows nothing.
    auto presenting = presentRebaseSummaryIfFinished(range);
    co_await std::move(presenting);
    // Needed although the presenter has a guard of its own: it swallows that exception, and
    // endBatchResolve uses members.
    guard.throwIfGone();
    endBatchResolve(progress.get());
}

QCoro::Task<std::optional<RepositoryActions::Progress::Finish>> RepositoryActions::resolveRound(
    Flow& flow, std::vector<kelvane::WorkingTreeFile> files, Progress& progress, base::CancellationToken token) {
    // flow and progress are references to objects the awaiting coroutine holds, so this task must
    // be awaited while that coroutine's frame exists.
    LifetimeGuard guard(this);
    // Stays empty when the round throws something other than a cancellation, which is how the
    // failed end is recognised below.
    std::optional<Flow::RoundOutcome> outcome;
    try {
        auto round = flow.resolveRound(std::move(files), progress);
        outcome = co_await std::move(round);
    } catch (...) {
        // A round that fails instead of answering ends the batch as failed,
        // never leaving the sheet spinning.
        if (isCancellation(std::current_exception())) outcome = Flow::RoundOutcome::cancelled;
    }
    guard.throwIfGone();
    if (!outcome) co_return Progress::Finish::failed;
    // Tested before needsAttention: a round that asks for the user after the token was cancelled
    // ends as cancelled and opens no editor.
    if (*outcome == Flow::RoundOutcome::cancelled || token.isCancelled()) co_return Progress::Finish::cancelled;
    if (*outcome == Flow::RoundOutcome::needsAttention) co_return Progress::Finish::needsAttention;
    // The files are resolved, and the caller decides whether an operation has to be continued.
    co_return std::nullopt;
}

// Moves the operation on by one step and tells the batch whether to go another round, stop as
// finished, or give up.
QCoro::Task<RepositoryActions::Advance> RepositoryActions::advanceBatch(Progress& progress, AnalyticsSource source) {
    progress.setPhase(Progress::Phase{Progress::Phase::Case::continuing});
    LifetimeGuard guard(this);
    auto readingHead = readHead();
    const auto headBefore = co_await std::move(readingHead);
    guard.throwIfGone();
    auto advancing = advanceResolvedStop(source);
    const bool advanced = co_await std::move(advancing);
    guard.throwIfGone();
    // Up to date even after a failed step, because runConflictOperation tries to refresh the
    // working tree in both cases.
    const bool stoppedAgain = context_.workingTreeManager().hasUnmergedFiles();
    if (!advanced) {
        // git fails a continue that commits the resolved step and then stops
        // on the next one; only a HEAD that moved tells them apart from a
        // continue that did nothing.
        if (!stoppedAgain || !context_.conflictManager().currentOperation()) co_return Advance::failed;
        auto readingAgain = readHead();
        const auto headAfter = co_await std::move(readingAgain);
        guard.throwIfGone();
        // If HEAD was a1 and is now b2, the step was committed and the next conflicts are new;
        // with a1 both times nothing happened, and another round would repeat itself. A HEAD that
        // cannot be read now counts as failed.
        if (!headAfter || headAfter == headBefore) co_return Advance::failed;
    }
    // Unmerged files ask for another round. A step that went through without any ends the loop.
    co_return stoppedAgain ? Advance::stoppedAgain : Advance::finished;
}

// One round over one file, never continuing.
QCoro::Task<void> RepositoryActions::resolveConflicts(std::unique_ptr<Flow> flow, kelvane::WorkingTreeFile file,
                                                      std::shared_ptr<Progress> progress, base::CancellationToken token) {
    LifetimeGuard guard(this);
    // The file is copied into the one-element list because it is needed again below to open it in
    // the editor.
    auto resolving = resolveRound(*flow, std::vector<kelvane::WorkingTreeFile>(1, file), *progress, token);
    const auto end = co_await std::move(resolving);
    guard.throwIfGone();
    if (!end) {
        // Resolved without a need for the user, so the progress is dropped and its sheet goes with
        // it.
        endBatchResolve(progress.get());
        co_return;
    }
    progress->finish(*end);
    // A failed or cancelled run stops here: its progress holds the result, and the selection stays
    // as it is.
    if (*end != Progress::Finish::needsAttention) co_return;
    // The sheet closes; the progress stays so the editor shows the file's
    // suggestions.
    progress->setIsPresented(false);
    // Built as an unstaged file, the list in which conflicted files are found. The path's last use
    // was above, so the file can be moved.
    GitFile review = GitFile::unstaged(std::move(file));
    // The editor that asked still shows the file as it was before the run:
    // chosen afresh, it loads what the run wrote and its suggestions.
    if (selection_.selectedFile() == review) selection_.deselectFile();
    selection_.setSelectedFile(std::move(review));
}

}  // namespace nemora
