/*
 * Builds the engine's git errors and the English text they show. Each named factory passes a case
 * and its payload to the private constructor, and `compose` then has `describe` turn them into a
 * summary and stores both that summary and the full text for `what()`. When a git run supplied a
 * reason, `because` or `withGitMessage` returns a copy with git's words added and its texts
 * composed again, so an error is not altered in place. `caseName` stands apart and gives the fixed
 * identifier of a case. A new case needs an entry in both switches as well as a factory.
 */
#include <kelvane/GitCommand/GitError.h>

#include <kelvane/Extensions/StringExtensions.h>

namespace kelvane {

// Being private, this leaves the factories as the way to make a fresh error, which keeps each case
// paired with the payload its sentence expects. `gitMessage_` starts out empty, so the first text
// composed is the one for a failure git has not explained.
GitError::GitError(Case kind, std::string value, std::string second, std::optional<ConflictOperation> operation)
    : kind_(kind), value_(std::move(value)), second_(std::move(second)), operation_(operation) {
    // Runs in the body because it reads the members set above and assigns `description_` and
    // `message_`. Both texts are built up front, so `what()`, which is noexcept, only has to
    // return a pointer into a stored string.
    compose();
}

// Rebuilds both texts from the stored fields and never appends to the old ones, so it can run
// again after a change without repeating anything. It has to be called whenever one of those
// fields changes, or `what()` and `errorDescription()` go on showing the earlier state.
void GitError::compose() {
    // Whether git's words are present is passed as a flag, not the words themselves: the summary
    // only needs to know if it should drop its own hint. This line must come before the next,
    // which reads `description_`.
    description_ = describe(kind_, value_, second_, operation_, !gitMessage_.empty());
    // A blank line parts the summary from git's words. For a failed merge of 'topic' where git
    // said "fatal: x", the text is "Failed to merge branch 'topic'.", an empty line, then "fatal:
    // x". With no words from git the summary stands alone, with no trailing line breaks.
    message_ = gitMessage_.empty() ? description_ : description_ + "\n\n" + gitMessage_;
}

// Takes the reason from the finished command and leaves trimming and composing to
// `withGitMessage`, so both routes treat a blank reason alike. Typical use is chained on a
// factory, as in `GitError::mergeFailed(branch).because(result)`.
GitError GitError::because(const CommandResult& result) const { return withGitMessage(result.failureReason()); }

// Works on a copy, so the error it is called on keeps its own text and the case, payload and
// operation carry over unchanged. Calling it again on the result replaces git's earlier words and
// does not add to them.
GitError GitError::withGitMessage(std::string message) const {
    GitError error = *this;
    // Trimming comes before `compose` because that tests for emptiness. A message of just a line
    // break ends up empty, so the summary keeps its hint and no blank block is added below it.
    error.gitMessage_ = trimmed(message);
    // Needed because the copy still holds the texts composed without this message.
    error.compose();
    return error;
}

// The factories that take one string put it in `value_`, whatever the parameter is called;
// `describe` decides how it reads in the sentence. The string is taken by value and moved on, so a
// caller passing a temporary pays for no extra copy.
GitError GitError::pushRejected(std::string reason) { return GitError(Case::pushRejected, std::move(reason)); }
GitError GitError::mergeFailed(std::string branch) { return GitError(Case::mergeFailed, std::move(branch)); }
GitError GitError::checkoutFailed(std::string branch) { return GitError(Case::checkoutFailed, std::move(branch)); }
GitError GitError::cannotDeleteProtectedBranch(std::string value) { return GitError(Case::cannotDeleteProtectedBranch, std::move(value)); }
GitError GitError::deleteBranchFailed(std::string branch) { return GitError(Case::deleteBranchFailed, std::move(branch)); }
GitError GitError::deleteRemoteBranchFailed(std::string branch) { return GitError(Case::deleteRemoteBranchFailed, std::move(branch)); }
GitError GitError::fileNotInIndex(std::string path) { return GitError(Case::fileNotInIndex, std::move(path)); }
GitError GitError::stageFailed(std::string path) { return GitError(Case::stageFailed, std::move(path)); }
GitError GitError::unstageFailed(std::string path) { return GitError(Case::unstageFailed, std::move(path)); }
GitError GitError::stageHunkFailed(std::string path) { return GitError(Case::stageHunkFailed, std::move(path)); }
GitError GitError::unstageHunkFailed(std::string path) { return GitError(Case::unstageHunkFailed, std::move(path)); }
GitError GitError::discardFileFailed(std::string path) { return GitError(Case::discardFileFailed, std::move(path)); }
GitError GitError::discardHunkFailed(std::string path) { return GitError(Case::discardHunkFailed, std::move(path)); }
// The commit is stored as given and shortened only when the sentence is made, so `value()` still
// returns the whole string for a caller that wants to look the commit up.
GitError GitError::resetFailed(std::string commit) { return GitError(Case::resetFailed, std::move(commit)); }
GitError GitError::rebaseFailed(std::string branch) { return GitError(Case::rebaseFailed, std::move(branch)); }
GitError GitError::rebaseConflict(std::string branch) { return GitError(Case::rebaseConflict, std::move(branch)); }
GitError GitError::pullRejected(std::string reason) { return GitError(Case::pullRejected, std::move(reason)); }
GitError GitError::remoteAddFailed(std::string value) { return GitError(Case::remoteAddFailed, std::move(value)); }
// Unlike its neighbours, this value is not a name to be quoted: `describe` returns it as the
// entire summary, so the caller has to pass a readable sentence.
GitError GitError::cloneFailed(std::string value) { return GitError(Case::cloneFailed, std::move(value)); }
GitError GitError::cherryPickFailed(std::string commit) { return GitError(Case::cherryPickFailed, std::move(commit)); }
GitError GitError::cherryPickConflict(std::string commit) { return GitError(Case::cherryPickConflict, std::move(commit)); }
GitError GitError::revertFailed(std::string commit) { return GitError(Case::revertFailed, std::move(commit)); }
GitError GitError::revertConflict(std::string commit) { return GitError(Case::revertConflict, std::move(commit)); }
GitError GitError::revertHunkFailed(std::string path) { return GitError(Case::revertHunkFailed, std::move(path)); }
// Carries the reason of a failed log, which may be git's raw standard error; it is kept untouched
// in `value()`.
GitError GitError::logFailed(std::string reason) { return GitError(Case::logFailed, std::move(reason)); }
// The second string lands in `second_`, which `ref()` returns. The order matters, as the sentence
// puts the path first and the ref after "at".
GitError GitError::fileNotFound(std::string path, std::string ref) { return GitError(Case::fileNotFound, std::move(path), std::move(ref)); }
GitError GitError::getFileContentFailed(std::string path, std::string ref) { return GitError(Case::getFileContentFailed, std::move(path), std::move(ref)); }
// The empty braces fill the two text slots so that the operation reaches the fourth parameter.
// Callers can read it from `operation()`, while the sentence for this case is fixed.
GitError GitError::skipUnsupported(ConflictOperation operation) { return GitError(Case::skipUnsupported, {}, {}, operation); }
// Here `value()` is the reason and not the thing acted on; the operation travels separately and is
// turned into a word by `describe`.
GitError GitError::operationAbortFailed(ConflictOperation operation, std::string reason) { return GitError(Case::operationAbortFailed, std::move(reason), {}, operation); }
GitError GitError::tagCreationFailed(std::string name) { return GitError(Case::tagCreationFailed, std::move(name)); }
GitError GitError::tagDeletionFailed(std::string name) { return GitError(Case::tagDeletionFailed, std::move(name)); }
GitError GitError::tagMoveFailed(std::string name) { return GitError(Case::tagMoveFailed, std::move(name)); }
GitError GitError::credentialStoreFailed(std::string host) { return GitError(Case::credentialStoreFailed, std::move(host)); }
GitError GitError::credentialEraseFailed(std::string host) { return GitError(Case::credentialEraseFailed, std::move(host)); }
GitError GitError::workflowFailed(std::string name) { return GitError(Case::workflowFailed, std::move(name)); }
GitError GitError::historyFailed(std::string reason) { return GitError(Case::historyFailed, std::move(reason)); }
// The factories without parameters leave `value()` and `ref()` empty and `operation()` unset, so
// callers have just `kind()` to go by, plus git's words if `because` adds them.
GitError GitError::gitNotFound() { return GitError(Case::gitNotFound); }
GitError GitError::notARepository() { return GitError(Case::notARepository); }
GitError GitError::noUpstream() { return GitError(Case::noUpstream); }
GitError GitError::authenticationFailed() { return GitError(Case::authenticationFailed); }
// Shares its case with the overload without arguments, so a handler that checks `kind()` catches
// both. The remote goes in `value_` and the reason in `second_`, which means `ref()` holds a
// reason here and not a ref.
GitError GitError::authenticationFailed(std::string remote, std::string reason) {
    return GitError(Case::authenticationFailed, std::move(remote), std::move(reason));
}
GitError GitError::pushFailed() { return GitError(Case::pushFailed); }
GitError GitError::emptyCommitMessage() { return GitError(Case::emptyCommitMessage); }
GitError GitError::nothingToCommit() { return GitError(Case::nothingToCommit); }
GitError GitError::commitFailed() { return GitError(Case::commitFailed); }
GitError GitError::uncommittedChanges() { return GitError(Case::uncommittedChanges); }
GitError GitError::cannotDeleteCurrentBranch() { return GitError(Case::cannotDeleteCurrentBranch); }
GitError GitError::cannotStageHunkFromUntrackedFile() { return GitError(Case::cannotStageHunkFromUntrackedFile); }
GitError GitError::stageAllFailed() { return GitError(Case::stageAllFailed); }
GitError GitError::unstageAllFailed() { return GitError(Case::unstageAllFailed); }
GitError GitError::workingTreeStatusFailed() { return GitError(Case::workingTreeStatusFailed); }
GitError GitError::discardAllFailed() { return GitError(Case::discardAllFailed); }
GitError GitError::restoreFailed() { return GitError(Case::restoreFailed); }
GitError GitError::cleanFailed() { return GitError(Case::cleanFailed); }
GitError GitError::nothingToStash() { return GitError(Case::nothingToStash); }
GitError GitError::stashFailed() { return GitError(Case::stashFailed); }
GitError GitError::stashPopFailed() { return GitError(Case::stashPopFailed); }
GitError GitError::stashPopConflict() { return GitError(Case::stashPopConflict); }
GitError GitError::stashApplyFailed() { return GitError(Case::stashApplyFailed); }
GitError GitError::stashDropFailed() { return GitError(Case::stashDropFailed); }
GitError GitError::stashGone() { return GitError(Case::stashGone); }
GitError GitError::stashAppliedWithConflicts() { return GitError(Case::stashAppliedWithConflicts); }
GitError GitError::fetchFailed() { return GitError(Case::fetchFailed); }
GitError GitError::pullFailed() { return GitError(Case::pullFailed); }
GitError GitError::pullConflict() { return GitError(Case::pullConflict); }
GitError GitError::cherryPickSkipFailed() { return GitError(Case::cherryPickSkipFailed); }
GitError GitError::conflictDetected() { return GitError(Case::conflictDetected); }
GitError GitError::diffFailed() { return GitError(Case::diffFailed); }
GitError GitError::getCommittedFilesFailed() { return GitError(Case::getCommittedFilesFailed); }
GitError GitError::commitNotFound() { return GitError(Case::commitNotFound); }
GitError GitError::cherryPickContinueFailed() { return GitError(Case::cherryPickContinueFailed); }
GitError GitError::mergeContinueFailed() { return GitError(Case::mergeContinueFailed); }
GitError GitError::revertContinueFailed() { return GitError(Case::revertContinueFailed); }
GitError GitError::rebaseContinueFailed() { return GitError(Case::rebaseContinueFailed); }
GitError GitError::rebaseSkipFailed() { return GitError(Case::rebaseSkipFailed); }
GitError GitError::revertSkipFailed() { return GitError(Case::revertSkipFailed); }
GitError GitError::refsFailed() { return GitError(Case::refsFailed); }
GitError GitError::localChangesWouldBeOverwritten() { return GitError(Case::localChangesWouldBeOverwritten); }
// For the folder cases from here on, the path is the payload, so a caller can act on it through
// `value()` without parsing the sentence.
GitError GitError::repositoryFolderMissing(std::string path) {
    return GitError(Case::repositoryFolderMissing, std::move(path));
}
GitError GitError::cannotDiscardFolder(std::string path) { return GitError(Case::cannotDiscardFolder, std::move(path)); }
GitError GitError::bareRepository(std::string path) { return GitError(Case::bareRepository, std::move(path)); }
GitError GitError::insideGitFolder(std::string path) { return GitError(Case::insideGitFolder, std::move(path)); }
// The value is the top of the work tree, not the folder the user picked, since the sentence tells
// the user which folder to open instead.
GitError GitError::notWorkTreeTop(std::string top) { return GitError(Case::notWorkTreeTop, std::move(top)); }
GitError GitError::workTreeElsewhere(std::string workTree) {
    return GitError(Case::workTreeElsewhere, std::move(workTree));
}
// The remote is kept for callers through `value()`; the sentence shown for this case does not
// mention it.
GitError GitError::remoteStalled(std::string remote) { return GitError(Case::remoteStalled, std::move(remote)); }
GitError GitError::changedSinceShown(std::string path) { return GitError(Case::changedSinceShown, std::move(path)); }
// The name is only wrapped here, not checked: whoever calls this has already decided that it is
// refused.
GitError GitError::invalidName(std::string name) { return GitError(Case::invalidName, std::move(name)); }

// Depends on its arguments alone, being static, so `compose` can call it from the constructor and
// again on a copy. Six cases look at `gitSaysWhy`: failed merge, checkout, branch deletion, hunk
// revert, commit and diff. Their second sentence guesses at a cause or suggests a retry, and is
// left out once git's own explanation follows.
std::string GitError::describe(Case kind, const std::string& value, const std::string& second,
                               std::optional<ConflictOperation> operation, bool gitSaysWhy) {
    // There is no default label, so a compiler that checks switches over enums can warn when a new
    // case is added without a sentence.
    switch (kind) {
    case Case::pushRejected: return "Push rejected: " + value;
    case Case::mergeFailed:
        // The parentheses are needed because `+` binds tighter than `?:`. Both endings start with
        // the closing quote: 'topic' gives "Failed to merge branch 'topic'. Please try again."
        // without git's words and "Failed to merge branch 'topic'." with them.
        return "Failed to merge branch '" + value + (gitSaysWhy ? "'." : "'. Please try again.");
    case Case::checkoutFailed:
        return "Failed to checkout '" + value + (gitSaysWhy ? "'." : "'. The branch may not exist.");
    case Case::cannotDeleteProtectedBranch: return "Cannot delete '" + value + "'. This is a protected branch (main, master, develop, etc.).";
    case Case::deleteBranchFailed:
        return "Failed to delete '" + value + (gitSaysWhy ? "'." : "'. The branch may have unmerged changes.");
    case Case::deleteRemoteBranchFailed: return "Failed to delete remote branch '" + value + "'.";
    case Case::fileNotInIndex: return "'" + value + "' is not tracked. Stage the entire file before staging individual changes.";
    case Case::stageFailed: return "Failed to stage '" + value + "'.";
    case Case::unstageFailed: return "Failed to unstage '" + value + "'.";
    case Case::stageHunkFailed: return "Failed to stage changes in '" + value + "'.";
    case Case::unstageHunkFailed: return "Failed to unstage changes in '" + value + "'.";
    case Case::discardFileFailed: return "Failed to discard changes in '" + value + "'.";
    case Case::discardHunkFailed: return "Failed to discard selected changes in '" + value + "'.";
    // The hash is shortened for display and left unquoted, unlike the branch names and paths
    // around it.
    case Case::resetFailed: return "Failed to reset to " + shortHash(value) + ".";
    case Case::rebaseFailed: return "Failed to rebase onto '" + value + "'.";
    case Case::rebaseConflict: return "Rebasing onto '" + value + "' caused conflicts. Resolve them and continue.";
    // The braces give `reason` a scope of its own; without them the later case labels would jump
    // past its initialisation, which C++ does not allow.
    case Case::pullRejected: {
        std::string reason = trimmed(value);
        // The test is made on the trimmed text, so a reason of just spaces or line breaks also
        // gets the fallback and the sentence never ends after the colon. `value()` still returns
        // the reason untrimmed.
        if (reason.empty()) return "Pull rejected: local and remote have diverged.";
        return "Pull rejected: " + reason;
    }
    case Case::remoteAddFailed: return "Failed to add remote: " + value;
    case Case::cloneFailed: return value;
    case Case::cherryPickFailed: return "Failed to cherry-pick commit " + shortHash(value) + ".";
    case Case::cherryPickConflict: return "Cherry-picking " + shortHash(value) + " caused conflicts. Resolve them and commit.";
    case Case::revertFailed: return "Failed to revert commit " + shortHash(value) + ".";
    case Case::revertConflict: return "Reverting " + shortHash(value) + " caused conflicts. Resolve them and commit.";
    case Case::revertHunkFailed:
        return "Failed to revert changes in '" + value +
               (gitSaysWhy ? "'." : "'. The file may have changed since this commit.");
    // The reason goes in as it was passed, without the trimming done for a rejected pull, and the
    // full stop is added here.
    case Case::logFailed: return "Failed to get commit history. Reason: " + value + ".";
    case Case::fileNotFound: return "File '" + value + "' not found at " + second;
    case Case::getFileContentFailed: return "Failed to get '" + value + "' at " + second;
    case Case::skipUnsupported: return "A merge can't be skipped; continue or abort it.";
    case Case::operationAbortFailed:
        // `operation` is optional because most cases have none. The factory for this case always
        // sets it, so the fallback to merge only keeps the access well defined if an error were
        // ever built without one.
        return "Failed to abort " + operationWord(operation.value_or(ConflictOperation::merge)) + ": " + value;
    case Case::tagCreationFailed: return "Failed to create tag '" + value + "'.";
    case Case::tagDeletionFailed: return "Failed to delete tag '" + value + "'.";
    case Case::tagMoveFailed: return "Failed to move tag '" + value + "'.";
    case Case::credentialStoreFailed: return "Failed to store credentials for '" + value + "'.";
    case Case::credentialEraseFailed: return "Failed to erase credentials for '" + value + "'.";
    case Case::workflowFailed: return "Failed to run workflow '" + value + "'.";
    case Case::historyFailed: return "Failed to read history: " + value;
    case Case::gitNotFound: return "Git is not installed. Please install Git to continue.";
    case Case::notARepository: return "This folder is not a Git repository.";
    case Case::noUpstream: return "No upstream branch configured";
    case Case::authenticationFailed:
        // The sentence grows with what is known, and the order of the tests matters. Nothing known
        // gives the bare sentence; remote "origin" alone gives "git could not authenticate with
        // origin"; adding the reason "denied" gives "git could not authenticate with origin:
        // denied". An empty remote drops the reason too.
        if (value.empty()) return "Authentication failed";
        if (second.empty()) return "git could not authenticate with " + value;
        return "git could not authenticate with " + value + ": " + second;
    case Case::pushFailed: return "Push failed";
    case Case::emptyCommitMessage: return "Commit message cannot be empty.";
    case Case::nothingToCommit: return "No changes to commit. Stage files first.";
    // Both branches are plain literals, so the choice yields a `const char*` and the string is
    // built once, on return.
    case Case::commitFailed: return gitSaysWhy ? "Failed to create commit." : "Failed to create commit. Please try again.";
    case Case::uncommittedChanges: return "You have uncommitted changes. Commit or stash them before switching branches.";
    case Case::cannotDeleteCurrentBranch: return "Cannot delete the current branch. Switch to another branch first.";
    case Case::cannotStageHunkFromUntrackedFile: return "Cannot stage individual changes from a new file. Stage the entire file first.";
    case Case::stageAllFailed: return "Failed to stage files.";
    case Case::unstageAllFailed: return "Failed to unstage files.";
    case Case::workingTreeStatusFailed: return "Failed to get working tree status.";
    case Case::discardAllFailed: return "Failed to discard changes.";
    case Case::restoreFailed: return "Failed to restore the working directory.";
    case Case::cleanFailed: return "Failed to clean the repository.";
    case Case::nothingToStash: return "No changes to stash.";
    case Case::stashFailed: return "Failed to stash changes.";
    // Reads the same as `stashApplyFailed` below, so code that must tell a failed pop from a
    // failed apply has to compare `kind()` and not the text.
    case Case::stashPopFailed: return "Failed to apply stash.";
    case Case::stashPopConflict: return "Cannot apply stash: your current changes would be overwritten. Commit or stash your changes first.";
    case Case::stashApplyFailed: return "Failed to apply stash.";
    case Case::stashDropFailed: return "Failed to delete stash.";
    case Case::stashGone: return "This stash is no longer in the stash list. Nothing was changed.";
    case Case::stashAppliedWithConflicts: return "The stash was applied with conflicts. Resolve them to finish.";
    case Case::fetchFailed: return "Failed to fetch from remote.";
    case Case::pullFailed: return "Failed to pull from remote.";
    case Case::pullConflict: return "Pulling caused conflicts. Resolve them and commit.";
    case Case::cherryPickSkipFailed: return "Cherrypick skip failed.";
    case Case::conflictDetected: return "Merge conflicts detected. Resolve them before continuing.";
    case Case::diffFailed: return gitSaysWhy ? "Failed to get file diff." : "Failed to get file diff. Please try again.";
    case Case::getCommittedFilesFailed: return "Failed to get committed files.";
    case Case::commitNotFound: return "Commit not found.";
    case Case::cherryPickContinueFailed: return "Failed to continue cherry-pick";
    case Case::mergeContinueFailed: return "Failed to continue merge";
    case Case::revertContinueFailed: return "Failed to continue revert";
    case Case::rebaseContinueFailed: return "Failed to continue rebase";
    case Case::rebaseSkipFailed: return "Failed to skip rebase commit";
    case Case::revertSkipFailed: return "Failed to skip revert";
    case Case::refsFailed: return "Failed to read refs.";
    // The sentence states the one rule behind this case, a leading '-', which git would take for
    // an option. Raising it for another kind of bad name would tell the user the wrong reason.
    case Case::invalidName: return "'" + value + "' is not a valid name: names cannot start with '-'.";
    case Case::localChangesWouldBeOverwritten:
        return "Your uncommitted changes would be overwritten. Commit or stash them first.";
    case Case::repositoryFolderMissing:
        return "The repository folder '" + value + "' is gone: it was moved, renamed or deleted.";
    case Case::cannotDiscardFolder:
        return "'" + value + "' is a folder, not a file (a nested repository or a submodule, say). Nothing was discarded.";
    case Case::bareRepository:
        // The two adjacent literals are joined by the compiler before `+` is applied, so the space
        // at the end of the first is what separates the sentences.
        return "'" + value + "' is a bare Git repository: it has no working tree to show. "
               "Open a clone of it, or one of its work trees.";
    case Case::insideGitFolder:
        return "'" + value + "' is the inside of a Git repository's own folder, not a working tree. "
               "Open the folder that holds it.";
    case Case::notWorkTreeTop: return "This folder is inside the work tree at '" + value + "': open that folder.";
    case Case::workTreeElsewhere:
        return "This Git repository keeps its working tree in another folder ('" + value +
               "'). Open the repository again to show that folder.";
    case Case::remoteStalled: return "The remote stopped answering.";
    case Case::changedSinceShown:
        return "'" + value + "' changed since it was shown, so nothing was changed. Its changes are shown again as they are now.";
    }
    // Each enumerator returns above, so this is reached only by a value outside the enum, for
    // instance one made by a cast. It yields an empty summary instead of running off the end of
    // the function.
    return {};
}

// Returns string literals, which live as long as the program, so the pointer may be kept and must
// not be freed. The texts match the enumerators' spelling but are written out by hand: renaming an
// enumerator does not change its text here, and changing a text changes the identifier that logs
// and analytics see.
const char* caseName(GitError::Case kind) {
    switch (kind) {
    case GitError::Case::pushRejected: return "pushRejected";
    case GitError::Case::mergeFailed: return "mergeFailed";
    case GitError::Case::checkoutFailed: return "checkoutFailed";
    case GitError::Case::cannotDeleteProtectedBranch: return "cannotDeleteProtectedBranch";
    case GitError::Case::deleteBranchFailed: return "deleteBranchFailed";
    case GitError::Case::deleteRemoteBranchFailed: return "deleteRemoteBranchFailed";
    case GitError::Case::fileNotInIndex: return "fileNotInIndex";
    case GitError::Case::stageFailed: return "stageFailed";
    case GitError::Case::unstageFailed: return "unstageFailed";
    case GitError::Case::stageHunkFailed: return "stageHunkFailed";
    case GitError::Case::unstageHunkFailed: return "unstageHunkFailed";
    case GitError::Case::discardFileFailed: return "discardFileFailed";
    case GitError::Case::discardHunkFailed: return "discardHunkFailed";
    case GitError::Case::resetFailed: return "resetFailed";
    case GitError::Case::rebaseFailed: return "rebaseFailed";
    case GitError::Case::rebaseConflict: return "rebaseConflict";
    case GitError::Case::pullRejected: return "pullRejected";
    case GitError::Case::remoteAddFailed: return "remoteAddFailed";
    case GitError::Case::cloneFailed: return "cloneFailed";
    case GitError::Case::cherryPickFailed: return "cherryPickFailed";
    case GitError::Case::cherryPickConflict: return "cherryPickConflict";
    case GitError::Case::revertFailed: return "revertFailed";
    case GitError::Case::revertConflict: return "revertConflict";
    case GitError::Case::revertHunkFailed: return "revertHunkFailed";
    case GitError::Case::logFailed: return "logFailed";
    case GitError::Case::fileNotFound: return "fileNotFound";
    case GitError::Case::getFileContentFailed: return "getFileContentFailed";
    case GitError::Case::skipUnsupported: return "skipUnsupported";
    case GitError::Case::operationAbortFailed: return "operationAbortFailed";
    case GitError::Case::tagCreationFailed: return "tagCreationFailed";
    case GitError::Case::tagDeletionFailed: return "tagDeletionFailed";
    case GitError::Case::tagMoveFailed: return "tagMoveFailed";
    case GitError::Case::credentialStoreFailed: return "credentialStoreFailed";
    case GitError::Case::credentialEraseFailed: return "credentialEraseFailed";
    case GitError::Case::workflowFailed: return "workflowFailed";
    case GitError::Case::historyFailed: return "historyFailed";
    case GitError::Case::gitNotFound: return "gitNotFound";
    case GitError::Case::notARepository: return "notARepository";
    case GitError::Case::noUpstream: return "noUpstream";
    case GitError::Case::authenticationFailed: return "authenticationFailed";
    case GitError::Case::pushFailed: return "pushFailed";
    case GitError::Case::emptyCommitMessage: return "emptyCommitMessage";
    case GitError::Case::nothingToCommit: return "nothingToCommit";
    case GitError::Case::commitFailed: return "commitFailed";
    case GitError::Case::uncommittedChanges: return "uncommittedChanges";
    case GitError::Case::cannotDeleteCurrentBranch: return "cannotDeleteCurrentBranch";
    case GitError::Case::cannotStageHunkFromUntrackedFile: return "cannotStageHunkFromUntrackedFile";
    case GitError::Case::stageAllFailed: return "stageAllFailed";
    case GitError::Case::unstageAllFailed: return "unstageAllFailed";
    case GitError::Case::workingTreeStatusFailed: return "workingTreeStatusFailed";
    case GitError::Case::discardAllFailed: return "discardAllFailed";
    case GitError::Case::restoreFailed: return "restoreFailed";
    case GitError::Case::cleanFailed: return "cleanFailed";
    case GitError::Case::nothingToStash: return "nothingToStash";
    case GitError::Case::stashFailed: return "stashFailed";
    case GitError::Case::stashPopFailed: return "stashPopFailed";
    case GitError::Case::stashPopConflict: return "stashPopConflict";
    case GitError::Case::stashApplyFailed: return "stashApplyFailed";
    case GitError::Case::stashDropFailed: return "stashDropFailed";
    case GitError::Case::stashGone: return "stashGone";
    case GitError::Case::stashAppliedWithConflicts: return "stashAppliedWithConflicts";
    case GitError::Case::fetchFailed: return "fetchFailed";
    case GitError::Case::pullFailed: return "pullFailed";
    case GitError::Case::pullConflict: return "pullConflict";
    case GitError::Case::cherryPickSkipFailed: return "cherryPickSkipFailed";
    case GitError::Case::conflictDetected: return "conflictDetected";
    case GitError::Case::diffFailed: return "diffFailed";
    case GitError::Case::getCommittedFilesFailed: return "getCommittedFilesFailed";
    case GitError::Case::commitNotFound: return "commitNotFound";
    case GitError::Case::cherryPickContinueFailed: return "cherryPickContinueFailed";
    case GitError::Case::mergeContinueFailed: return "mergeContinueFailed";
    case GitError::Case::revertContinueFailed: return "revertContinueFailed";
    case GitError::Case::rebaseContinueFailed: return "rebaseContinueFailed";
    case GitError::Case::rebaseSkipFailed: return "rebaseSkipFailed";
    case GitError::Case::revertSkipFailed: return "revertSkipFailed";
    case GitError::Case::refsFailed: return "refsFailed";
    case GitError::Case::invalidName: return "invalidName";
    case GitError::Case::localChangesWouldBeOverwritten: return "localChangesWouldBeOverwritten";
    case GitError::Case::repositoryFolderMissing: return "repositoryFolderMissing";
    case GitError::Case::cannotDiscardFolder: return "cannotDiscardFolder";
    case GitError::Case::bareRepository: return "bareRepository";
    case GitError::Case::insideGitFolder: return "insideGitFolder";
    case GitError::Case::notWorkTreeTop: return "notWorkTreeTop";
    case GitError::Case::workTreeElsewhere: return "workTreeElsewhere";
    case GitError::Case::remoteStalled: return "remoteStalled";
    case GitError::Case::changedSinceShown: return "changedSinceShown";
    }
    // An empty string and not null, so a caller can print the result or build a `std::string` from
    // it without a check, even for a value outside the enum.
    return "";
}

}  // namespace kelvane
