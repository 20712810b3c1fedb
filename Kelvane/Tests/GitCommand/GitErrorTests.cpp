/*
 * Pins down the text and data that GitError gives for the failures of git commands. An error is
 * made by a factory function named after its case, carries its payload, and builds a message that
 * errorDescription() returns. Git's own words can then be attached with because() or
 * withGitMessage(), which leaves a shorter summary and adds the words to what(). The tables
 * compare whole strings, so rewording a message means changing its row here as well.
 */
#include <kelvane/GitCommand/GitError.h>

#include <gtest/gtest.h>

namespace git_error_tests {

using kelvane::ConflictOperation;
using kelvane::GitError;

TEST(GitErrorTest, MessagesWithPayload) {
    // Rows are copied out of the initializer list into the vector, so GitError has to stay
    // copyable.
    struct Case {
        GitError error;
        std::string expected;
    };
    // Payloads are treated differently by case. pushRejected, remoteAddFailed and logFailed insert
    // the text as given, so its trailing newline stays, even before logFailed's closing period.
    // pullRejected trims the text at both ends and falls back to a fixed explanation when nothing
    // but whitespace is left. Commit ids are cut to seven characters, so 0123456789abcdef shows as
    // 0123456 while the shorter abc stays whole. cloneFailed adds nothing of its own, so empty
    // text gives an empty message.
    const std::vector<Case> cases{
        {GitError::pushRejected("stale info\n"), "Push rejected: stale info\n"},
        {GitError::mergeFailed("dev"), "Failed to merge branch 'dev'. Please try again."},
        {GitError::checkoutFailed("x"), "Failed to checkout 'x'. The branch may not exist."},
        {GitError::cannotDeleteProtectedBranch("main"), "Cannot delete 'main'. This is a protected branch (main, master, develop, etc.)."},
        {GitError::deleteBranchFailed("x"), "Failed to delete 'x'. The branch may have unmerged changes."},
        {GitError::deleteRemoteBranchFailed("x"), "Failed to delete remote branch 'x'."},
        {GitError::fileNotInIndex("a.txt"), "'a.txt' is not tracked. Stage the entire file before staging individual changes."},
        {GitError::stageFailed("a"), "Failed to stage 'a'."},
        {GitError::unstageFailed("a"), "Failed to unstage 'a'."},
        {GitError::stageHunkFailed("a"), "Failed to stage changes in 'a'."},
        {GitError::unstageHunkFailed("a"), "Failed to unstage changes in 'a'."},
        {GitError::discardFileFailed("a"), "Failed to discard changes in 'a'."},
        {GitError::discardHunkFailed("a"), "Failed to discard selected changes in 'a'."},
        {GitError::changedSinceShown("a"), "'a' changed since it was shown, so nothing was changed. Its changes are shown again as they are now."},
        {GitError::resetFailed("origin/main"), "Failed to reset to origin/."},
        {GitError::resetFailed("abc"), "Failed to reset to abc."},
        {GitError::resetFailed("0123456789abcdef"), "Failed to reset to 0123456."},
        {GitError::rebaseFailed("main"), "Failed to rebase onto 'main'."},
        {GitError::rebaseConflict("main"), "Rebasing onto 'main' caused conflicts. Resolve them and continue."},
        {GitError::pullRejected(" \n\t "), "Pull rejected: local and remote have diverged."},
        {GitError::pullRejected("\n hint: diverged \n"), "Pull rejected: hint: diverged"},
        {GitError::remoteAddFailed("error: remote origin already exists.\n"), "Failed to add remote: error: remote origin already exists.\n"},
        {GitError::cloneFailed(""), ""},
        {GitError::cloneFailed("whole text"), "whole text"},
        {GitError::cherryPickFailed("0123456789"), "Failed to cherry-pick commit 0123456."},
        {GitError::cherryPickConflict("0123456789"), "Cherry-picking 0123456 caused conflicts. Resolve them and commit."},
        {GitError::revertFailed("0123456789"), "Failed to revert commit 0123456."},
        {GitError::revertConflict("0123456789"), "Reverting 0123456 caused conflicts. Resolve them and commit."},
        {GitError::revertHunkFailed("a"), "Failed to revert changes in 'a'. The file may have changed since this commit."},
        {GitError::logFailed("fatal: bad\n"), "Failed to get commit history. Reason: fatal: bad\n."},
        {GitError::fileNotFound("a.txt", ":2"), "File 'a.txt' not found at :2"},
        {GitError::getFileContentFailed("a.txt", "HEAD"), "Failed to get 'a.txt' at HEAD"},
        {GitError::operationAbortFailed(ConflictOperation::cherryPick, "boom"), "Failed to abort cherry-pick: boom"},
        {GitError::operationAbortFailed(ConflictOperation::merge, "x"), "Failed to abort merge: x"},
        {GitError::operationAbortFailed(ConflictOperation::revert, "x"), "Failed to abort revert: x"},
        {GitError::operationAbortFailed(ConflictOperation::rebase, "x"), "Failed to abort rebase: x"},
        {GitError::tagCreationFailed("v1"), "Failed to create tag 'v1'."},
        {GitError::tagDeletionFailed("v1"), "Failed to delete tag 'v1'."},
        {GitError::tagMoveFailed("v1"), "Failed to move tag 'v1'."},
        {GitError::credentialStoreFailed("h"), "Failed to store credentials for 'h'."},
        {GitError::credentialEraseFailed("h"), "Failed to erase credentials for 'h'."},
        {GitError::workflowFailed("w"), "Failed to run workflow 'w'."},
        {GitError::historyFailed("r"), "Failed to read history: r"},
        {GitError::invalidName("-x"), "'-x' is not a valid name: names cannot start with '-'."},
    };
    for (const auto& c : cases) {
        // Many rows differ by one word, so a mismatch also prints the case name to tell which row
        // failed.
        EXPECT_EQ(c.error.errorDescription(), c.expected) << kelvane::caseName(c.error.kind());
        // With no words from git attached, what() and errorDescription() give the same text.
        EXPECT_STREQ(c.error.what(), c.expected.c_str());
    }
    for (auto op : {ConflictOperation::merge, ConflictOperation::cherryPick, ConflictOperation::revert,
                    ConflictOperation::rebase}) {
        EXPECT_EQ(GitError::skipUnsupported(op).errorDescription(), "A merge can't be skipped; continue or abort it.");
    }
}

TEST(GitErrorTest, ShortCommitCountsCharactersNotBytes) {
    // Nine letters of two bytes each go in and seven come out, 14 bytes. A cut at seven bytes
    // would end in the middle of the fourth letter and leave invalid UTF-8 in the message.
    EXPECT_EQ(GitError::resetFailed("ééééééééé").errorDescription(), "Failed to reset to ééééééé.");
    // A thumb with a skin tone is two code points and eight bytes but one character on screen.
    // Eight go in and seven come out, so counting code points would fail too: it would stop after
    // three and a half.
    EXPECT_EQ(GitError::resetFailed("👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽").errorDescription(), "Failed to reset to 👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽.");
}

// The factories here take no argument, so the whole message is fixed and plain C strings are
// enough for the expected text. Some cases share their wording, such as stashPopFailed and
// stashApplyFailed, so the text alone does not identify a case; kind() does.
TEST(GitErrorTest, MessagesWithoutPayload) {
    struct Case {
        GitError error;
        const char* expected;
    };
    const std::vector<Case> cases{
        {GitError::gitNotFound(), "Git is not installed. Please install Git to continue."},
        {GitError::notARepository(), "This folder is not a Git repository."},
        {GitError::noUpstream(), "No upstream branch configured"},
        {GitError::authenticationFailed(), "Authentication failed"},
        {GitError::pushFailed(), "Push failed"},
        {GitError::emptyCommitMessage(), "Commit message cannot be empty."},
        {GitError::nothingToCommit(), "No changes to commit. Stage files first."},
        {GitError::commitFailed(), "Failed to create commit. Please try again."},
        {GitError::uncommittedChanges(), "You have uncommitted changes. Commit or stash them before switching branches."},
        {GitError::cannotDeleteCurrentBranch(), "Cannot delete the current branch. Switch to another branch first."},
        {GitError::cannotStageHunkFromUntrackedFile(), "Cannot stage individual changes from a new file. Stage the entire file first."},
        {GitError::stageAllFailed(), "Failed to stage files."},
        {GitError::unstageAllFailed(), "Failed to unstage files."},
        {GitError::workingTreeStatusFailed(), "Failed to get working tree status."},
        {GitError::discardAllFailed(), "Failed to discard changes."},
        {GitError::restoreFailed(), "Failed to restore the working directory."},
        {GitError::cleanFailed(), "Failed to clean the repository."},
        {GitError::nothingToStash(), "No changes to stash."},
        {GitError::stashFailed(), "Failed to stash changes."},
        {GitError::stashPopFailed(), "Failed to apply stash."},
        {GitError::stashPopConflict(), "Cannot apply stash: your current changes would be overwritten. Commit or stash your changes first."},
        {GitError::stashApplyFailed(), "Failed to apply stash."},
        {GitError::stashDropFailed(), "Failed to delete stash."},
        {GitError::stashGone(), "This stash is no longer in the stash list. Nothing was changed."},
        {GitError::stashAppliedWithConflicts(), "The stash was applied with conflicts. Resolve them to finish."},
        {GitError::fetchFailed(), "Failed to fetch from remote."},
        {GitError::pullFailed(), "Failed to pull from remote."},
        {GitError::pullConflict(), "Pulling caused conflicts. Resolve them and commit."},
        {GitError::cherryPickSkipFailed(), "Cherrypick skip failed."},
        {GitError::conflictDetected(), "Merge conflicts detected. Resolve them before continuing."},
        {GitError::diffFailed(), "Failed to get file diff. Please try again."},
        {GitError::getCommittedFilesFailed(), "Failed to get committed files."},
        {GitError::commitNotFound(), "Commit not found."},
        {GitError::cherryPickContinueFailed(), "Failed to continue cherry-pick"},
        {GitError::mergeContinueFailed(), "Failed to continue merge"},
        {GitError::revertContinueFailed(), "Failed to continue revert"},
        {GitError::rebaseContinueFailed(), "Failed to continue rebase"},
        {GitError::rebaseSkipFailed(), "Failed to skip rebase commit"},
        {GitError::revertSkipFailed(), "Failed to skip revert"},
        {GitError::refsFailed(), "Failed to read refs."},
    };
    // Guards the table against a row lost or added by accident; a deliberate change has to update
    // the number. It counts rows only, so a new case without a row goes unnoticed here.
    EXPECT_EQ(cases.size(), 40u);
    for (const auto& c : cases) EXPECT_EQ(c.error.errorDescription(), c.expected) << kelvane::caseName(c.error.kind());
}

// A summary such as "Failed to create commit. Please try again." ends with advice or a guess at
// the cause. Once git's own explanation is attached, that second sentence is dropped and the first
// remains, since the real reason follows it.
TEST(GitErrorTest, GitsWordsStandUnderTheSummaryWhichStopsGuessing) {
    // Standard output is empty here, so the words can only come from the error text. The line
    // breaks and indentation around it check the trimming.
    const kelvane::CommandResult refused{"", "\n  lint failed: trailing space\n", 1};
    struct Case {
        GitError error;
        std::string summary;
    };
    // Rows cover both kinds: commitFailed, mergeFailed and diffFailed lose a second sentence,
    // while stageFailed, stashFailed and workflowFailed have one sentence and keep it as it is.
    const std::vector<Case> cases{
        {GitError::commitFailed().because(refused), "Failed to create commit."},
        {GitError::deleteBranchFailed("side").because(refused), "Failed to delete 'side'."},
        {GitError::checkoutFailed("x").because(refused), "Failed to checkout 'x'."},
        {GitError::mergeFailed("dev").because(refused), "Failed to merge branch 'dev'."},
        {GitError::revertHunkFailed("a").because(refused), "Failed to revert changes in 'a'."},
        {GitError::diffFailed().because(refused), "Failed to get file diff."},
        {GitError::stageFailed("f").because(refused), "Failed to stage 'f'."},
        {GitError::stashFailed().because(refused), "Failed to stash changes."},
        {GitError::workflowFailed("git checkout").because(refused), "Failed to run workflow 'git checkout'."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), c.summary);
        EXPECT_EQ(c.error.gitMessage(), "lint failed: trailing space");
        // what() joins the two with a blank line, so code that knows no more than std::exception
        // still shows git's reason.
        EXPECT_EQ(std::string(c.error.what()), c.summary + "\n\nlint failed: trailing space");
    }
    // Without git's words nothing changes, and blank words count as none.
    EXPECT_STREQ(GitError::commitFailed().what(), "Failed to create commit. Please try again.");
    // Whitespace trims down to nothing, so the advice has to stay: dropping it would leave the
    // user with neither git's reason nor a hint.
    EXPECT_STREQ(GitError::commitFailed().withGitMessage(" \n").what(), "Failed to create commit. Please try again.");
    // Attaching words changes the text only. Callers that branch on kind() or read value() get the
    // same answers as before.
    EXPECT_EQ(GitError::stageFailed("f").because(refused).kind(), GitError::Case::stageFailed);
    EXPECT_EQ(GitError::stageFailed("f").because(refused).value(), "f");
}

TEST(GitErrorTest, CasesOfThisEngineBeyondTheBasicOnes) {
    EXPECT_EQ(GitError::localChangesWouldBeOverwritten().errorDescription(),
              "Your uncommitted changes would be overwritten. Commit or stash them first.");
    EXPECT_EQ(GitError::repositoryFolderMissing("/r").errorDescription(),
              "The repository folder '/r' is gone: it was moved, renamed or deleted.");
    EXPECT_EQ(GitError::cannotDiscardFolder("sub/").errorDescription(),
              "'sub/' is a folder, not a file (a nested repository or a submodule, say). Nothing was discarded.");
    // The name has to match the enumerator letter for letter, which is what the failure output of
    // the tables above relies on to point at a case.
    EXPECT_STREQ(kelvane::caseName(GitError::Case::localChangesWouldBeOverwritten), "localChangesWouldBeOverwritten");
    EXPECT_STREQ(kelvane::caseName(GitError::Case::repositoryFolderMissing), "repositoryFolderMissing");
    EXPECT_STREQ(kelvane::caseName(GitError::Case::cannotDiscardFolder), "cannotDiscardFolder");
}

TEST(GitErrorTest, CarriesItsCaseAndPayload) {
    // The two strings are not interchangeable: the first, the path, comes back from value() and
    // the second, the revision, from ref().
    GitError error = GitError::fileNotFound("a.txt", "HEAD");
    EXPECT_EQ(error.kind(), GitError::Case::fileNotFound);
    EXPECT_EQ(error.value(), "a.txt");
    EXPECT_EQ(error.ref(), "HEAD");
    // The operation is kept as an enum beside the reason, so a caller need not parse it out of the
    // message.
    GitError abort = GitError::operationAbortFailed(ConflictOperation::rebase, "why");
    EXPECT_EQ(abort.operation(), ConflictOperation::rebase);
    EXPECT_EQ(abort.value(), "why");
    EXPECT_STREQ(kelvane::caseName(GitError::Case::pullRejected), "pullRejected");
    // Thrown as GitError and caught as std::exception, which works only while GitError derives
    // publicly from it and overrides what().
    try {
        throw GitError::nothingToCommit();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "No changes to commit. Stage files first.");
    }
}

}  // namespace git_error_tests
