#include "Core/Git/RepositoryActions.h"

#include "Core/Git/RepositoryActionErrorRouter.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Git/EngineClient.h"
#include "Core/Git/RebaseSummary.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Managers/BranchManager.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/RefOperationTracker.h"
#include "Core/Managers/StashManager.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/GitOperationAnalyticsEvent.h"
#include "Core/Utilities/Clock.h"

#include <chrono>
#include <utility>

namespace nemora {

namespace {

constexpr std::optional<std::int64_t> noCount = std::nullopt;

std::int64_t countOf(const std::vector<std::string>& paths) { return static_cast<std::int64_t>(paths.size()); }

}  // namespace

RepositoryActions::RepositoryActions(RepositoryContext& context, RepositoryUIState& uiState,
                                     RepositorySelectionController& selection,
                                     RepositoryActionErrorRouter& errorRouter, AnalyticsReporting& analyticsReporter,
                                     Clock& clock, QObject* parent)
    : QObject(parent),
      context_(context),
      uiState_(uiState),
      selection_(selection),
      errorRouter_(errorRouter),
      analyticsReporter_(analyticsReporter),
      clock_(clock) {}

QCoro::Task<bool> RepositoryActions::runGitOperation(AnalyticsGitOperation operation, AnalyticsSource source,
                                                     std::optional<std::int64_t> itemCount, Body body) {
    const auto start = clock_.now();
    analyticsReporter_.track(GitOperationAnalyticsEvent::started(operation, source));
    auto running = errorRouter_.run(std::move(body));
    const bool succeeded = co_await std::move(running);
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

QCoro::Task<bool> RepositoryActions::checkoutMatchingRemote(std::string branch, AnalyticsSource source) {
    auto& branches = context_.branchManager();
    return runGitOperation(AnalyticsGitOperation::checkoutBranch, source, noCount,
                           [&branches, branch] { return branches.checkoutMatchingRemote(branch); });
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

QCoro::Task<bool> RepositoryActions::resetCurrentBranchToRemote(std::string ref, AnalyticsSource source) {
    return reset(std::move(ref), kelvane::ResetMode::hard, source);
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

QCoro::Task<bool> RepositoryActions::dropStash(std::int64_t index, AnalyticsSource source) {
    auto& stashes = context_.stashManager();
    return runGitOperation(AnalyticsGitOperation::dropStash, source, noCount,
                           [&stashes, index] { return stashes.dropStash(index); });
}

QCoro::Task<bool> RepositoryActions::popStash(std::int64_t index, AnalyticsSource source) {
    auto& stashes = context_.stashManager();
    return runGitOperation(AnalyticsGitOperation::popStash, source, noCount,
                           [&stashes, index] { return stashes.popStash(index); });
}

QCoro::Task<bool> RepositoryActions::applyStash(std::int64_t index, AnalyticsSource source) {
    auto& stashes = context_.stashManager();
    return runGitOperation(AnalyticsGitOperation::applyStash, source, noCount,
                           [&stashes, index] { return stashes.applyStash(index); });
}

}  // namespace nemora
