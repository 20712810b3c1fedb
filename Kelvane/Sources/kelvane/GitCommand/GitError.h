#pragma once

#include <kelvane/Models/ConflictOperation.h>

#include <kelvane/GitCommand/CommandResult.h>

#include <exception>
#include <optional>
#include <string>

namespace kelvane {

// The one error type of the engine. Callers tell failures apart by `kind()`.
// `errorDescription()` is the English summary of the case; `gitMessage()`
// what git itself said about the failure, when a git run failed; `what()` is
// the text the user sees: the summary, then git's words under it.
class GitError : public std::exception {
public:
    enum class Case {
        pushRejected,
        mergeFailed,
        checkoutFailed,
        cannotDeleteProtectedBranch,
        deleteBranchFailed,
        deleteRemoteBranchFailed,
        fileNotInIndex,
        stageFailed,
        unstageFailed,
        stageHunkFailed,
        unstageHunkFailed,
        discardFileFailed,
        discardHunkFailed,
        resetFailed,
        rebaseFailed,
        rebaseConflict,
        pullRejected,
        remoteAddFailed,
        cloneFailed,
        cherryPickFailed,
        cherryPickConflict,
        revertFailed,
        revertConflict,
        revertHunkFailed,
        logFailed,
        fileNotFound,
        getFileContentFailed,
        skipUnsupported,
        operationAbortFailed,
        tagCreationFailed,
        tagDeletionFailed,
        tagMoveFailed,
        credentialStoreFailed,
        credentialEraseFailed,
        workflowFailed,
        historyFailed,
        gitNotFound,
        notARepository,
        noUpstream,
        authenticationFailed,
        pushFailed,
        emptyCommitMessage,
        nothingToCommit,
        commitFailed,
        uncommittedChanges,
        cannotDeleteCurrentBranch,
        cannotStageHunkFromUntrackedFile,
        stageAllFailed,
        unstageAllFailed,
        workingTreeStatusFailed,
        discardAllFailed,
        restoreFailed,
        cleanFailed,
        nothingToStash,
        stashFailed,
        stashPopFailed,
        stashPopConflict,
        stashApplyFailed,
        stashDropFailed,
        // The stash a user chose is no longer in the stash list: nothing was done.
        stashGone,
        // git applied the stash and stopped on conflicts; a popped stash is kept.
        stashAppliedWithConflicts,
        fetchFailed,
        pullFailed,
        pullConflict,
        cherryPickSkipFailed,
        conflictDetected,
        diffFailed,
        getCommittedFilesFailed,
        commitNotFound,
        cherryPickContinueFailed,
        mergeContinueFailed,
        revertContinueFailed,
        rebaseContinueFailed,
        rebaseSkipFailed,
        revertSkipFailed,
        refsFailed,
        // A ref, branch, tag, remote or revision that git would read as an option.
        invalidName,
        // git refused to switch or merge over uncommitted changes (tracked or
        // untracked) that it would have overwritten; nothing was changed.
        localChangesWouldBeOverwritten,
        // The repository's folder is no longer where it was opened (moved,
        // renamed or deleted): git was not started.
        repositoryFolderMissing,
        // A folder in the work tree's place of a file (a repository of its
        // own, a submodule): discarding would delete another history.
        cannotDiscardFolder,
        // Folders git finds a repository in that have no working tree to show
        // there: a bare repository, and the git folder itself.
        bareRepository,
        insideGitFolder,
        // A folder below the top of its work tree (the value: the top).
        notWorkTreeTop,
        // A repository whose working tree (core.worktree) is another folder,
        // opened without its git folder named (the value: the work tree).
        workTreeElsewhere,
        // Nothing came from the remote for the runner's stall bound: git
        // gave up waiting (value() is the remote).
        remoteStalled,
        // The hunk or line acted on is no longer in git's diff of the file:
        // the file changed since it was shown. Nothing was changed.
        changedSinceShown,
    };

    static GitError pushRejected(std::string reason);
    static GitError mergeFailed(std::string branch);
    static GitError checkoutFailed(std::string branch);
    static GitError cannotDeleteProtectedBranch(std::string value);
    static GitError deleteBranchFailed(std::string branch);
    static GitError deleteRemoteBranchFailed(std::string branch);
    static GitError fileNotInIndex(std::string path);
    static GitError stageFailed(std::string path);
    static GitError unstageFailed(std::string path);
    static GitError stageHunkFailed(std::string path);
    static GitError unstageHunkFailed(std::string path);
    static GitError discardFileFailed(std::string path);
    static GitError discardHunkFailed(std::string path);
    static GitError resetFailed(std::string commit);
    static GitError rebaseFailed(std::string branch);
    static GitError rebaseConflict(std::string branch);
    static GitError pullRejected(std::string reason);
    static GitError remoteAddFailed(std::string value);
    static GitError cloneFailed(std::string value);
    static GitError cherryPickFailed(std::string commit);
    static GitError cherryPickConflict(std::string commit);
    static GitError revertFailed(std::string commit);
    static GitError revertConflict(std::string commit);
    static GitError revertHunkFailed(std::string path);
    static GitError logFailed(std::string reason);
    static GitError fileNotFound(std::string path, std::string ref);
    static GitError getFileContentFailed(std::string path, std::string ref);
    static GitError skipUnsupported(ConflictOperation operation);
    static GitError operationAbortFailed(ConflictOperation operation, std::string reason);
    static GitError tagCreationFailed(std::string name);
    static GitError tagDeletionFailed(std::string name);
    static GitError tagMoveFailed(std::string name);
    static GitError credentialStoreFailed(std::string host);
    static GitError credentialEraseFailed(std::string host);
    static GitError workflowFailed(std::string name);
    static GitError historyFailed(std::string reason);
    static GitError gitNotFound();
    static GitError notARepository();
    static GitError noUpstream();
    static GitError authenticationFailed();
    // git could not sign in to `remote`; `reason` is git's own line for it
    // (value() is the remote, ref() the reason).
    static GitError authenticationFailed(std::string remote, std::string reason);
    static GitError pushFailed();
    static GitError emptyCommitMessage();
    static GitError nothingToCommit();
    static GitError commitFailed();
    static GitError uncommittedChanges();
    static GitError cannotDeleteCurrentBranch();
    static GitError cannotStageHunkFromUntrackedFile();
    static GitError stageAllFailed();
    static GitError unstageAllFailed();
    static GitError workingTreeStatusFailed();
    static GitError discardAllFailed();
    static GitError restoreFailed();
    static GitError cleanFailed();
    static GitError nothingToStash();
    static GitError stashFailed();
    static GitError stashPopFailed();
    static GitError stashPopConflict();
    static GitError stashApplyFailed();
    static GitError stashDropFailed();
    static GitError stashGone();
    static GitError stashAppliedWithConflicts();
    static GitError fetchFailed();
    static GitError pullFailed();
    static GitError pullConflict();
    static GitError cherryPickSkipFailed();
    static GitError conflictDetected();
    static GitError diffFailed();
    static GitError getCommittedFilesFailed();
    static GitError commitNotFound();
    static GitError cherryPickContinueFailed();
    static GitError mergeContinueFailed();
    static GitError revertContinueFailed();
    static GitError rebaseContinueFailed();
    static GitError rebaseSkipFailed();
    static GitError revertSkipFailed();
    static GitError refsFailed();
    static GitError invalidName(std::string name);
    static GitError localChangesWouldBeOverwritten();
    static GitError repositoryFolderMissing(std::string path);
    static GitError cannotDiscardFolder(std::string path);
    static GitError bareRepository(std::string path);
    static GitError insideGitFolder(std::string path);
    static GitError notWorkTreeTop(std::string top);
    static GitError workTreeElsewhere(std::string workTree);
    static GitError remoteStalled(std::string remote);
    static GitError changedSinceShown(std::string path);

    // The same error carrying git's own words for the failure of `result`
    // (see CommandResult::failureReason).
    GitError because(const CommandResult& result) const;
    // The same error carrying `message` as git's words; blank leaves none.
    GitError withGitMessage(std::string message) const;

    Case kind() const { return kind_; }

    // The case's text payload (branch, path, reason, commit, name, host...).
    // For operationAbortFailed it is the reason; for the file cases the path.
    const std::string& value() const { return value_; }
    // The ref of fileNotFound and getFileContentFailed.
    const std::string& ref() const { return second_; }
    std::optional<ConflictOperation> operation() const { return operation_; }

    // What git said (trimmed), or empty when the failure came from no git run.
    const std::string& gitMessage() const { return gitMessage_; }

    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    GitError(Case kind, std::string value = {}, std::string second = {},
             std::optional<ConflictOperation> operation = std::nullopt);

    // With git's words at hand the summary no longer guesses at a cause.
    static std::string describe(Case kind, const std::string& value, const std::string& second,
                                std::optional<ConflictOperation> operation, bool gitSaysWhy);
    void compose();

    Case kind_;
    std::string value_;
    std::string second_;
    std::optional<ConflictOperation> operation_;
    std::string gitMessage_;
    std::string description_;
    std::string message_;
};

// The case name, for logs and analytics identifiers.
const char* caseName(GitError::Case kind);

}  // namespace kelvane
