/*
 * Drives GitRepository against real repositories and checks what it reports and does when a merge,
 * rebase, cherry-pick or revert stops halfway. One table test writes files straight into the git
 * directory to pin down the readers; the other tests let git produce a real conflict and then
 * abort, continue, skip or reset. A typical test builds branches in a GitFixture, catches the
 * GitError of the stopping command, then opens an event stream so that the events it drains belong
 * to the next call alone. The state is read back through both the repository object and plain git
 * commands.
 */
#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace git_repository_conflicts_tests {

using namespace kelvane;
using namespace kelvane::testing;
namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, so a name such as "rebase-merge/head-name" also brings the
// folder into being. Binary mode keeps "\n" as one byte on every platform, and an existing file is
// replaced, not extended.
void writeGitFile(const GitFixture& fixture, const std::string& name, const std::string& content) {
    const fs::path path = fixture.repo() / ".git" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Strips line ends only, so "abc\r\n" becomes "abc" while trailing spaces stay. Command output
// ends with a newline that the repository's readers do not return, so the two could not be
// compared without this.
std::string trimmedOutput(const std::string& text) {
    std::string value = text;
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value;
}

}  // namespace

TEST(GitRepositoryConflictsTest, ReadersFollowTheSequencerFilesOfTheGitDirectory) {
    // One row: the files to plant and the answer expected from each of the six readers. An empty
    // optional means the reader has nothing to tell, which differs from an empty string: an empty
    // MERGE_HEAD gives "", while a head-name of white space only gives no name.
    struct Case {
        std::string label;
        std::vector<std::pair<std::string, std::string>> files;  // name, content ("/" ending makes a folder)
        std::optional<ConflictOperation> operation;
        std::optional<std::string> theirsCommit;
        std::optional<std::string> theirsBranch;
        std::optional<std::string> headName;
        std::optional<std::string> onto;
        std::optional<std::string> originalHead;
    };
    // The rows pin both precedence and parsing. The branch is the text between the first two
    // apostrophes of MERGE_MSG, so "Merge 'a/b/c' and 'd'" gives "a/b/c", and a single apostrophe
    // gives nothing. "refs/heads/feature/x" loses only its "refs/heads/" part. The rebase head
    // name is read even while a merge takes precedence, hence "r" in the second row.
    const std::vector<Case> cases{
        {"nothing in progress", {{"MERGE_MSG", "Merge branch 'x'\n"}}, std::nullopt, {}, {}, {}, {}, {}},
        {"merge wins over a rebase folder",
         {{"MERGE_HEAD", "abc123\n"}, {"rebase-merge/head-name", "refs/heads/r\n"}, {"MERGE_MSG", "Merge branch 'feature/login' into main\n"}},
         ConflictOperation::merge, "abc123", "feature/login", "r", {}, {}},
        {"cherry-pick wins over revert", {{"CHERRY_PICK_HEAD", "c1\n"}, {"REVERT_HEAD", "r1\n"}},
         ConflictOperation::cherryPick, "c1", {}, {}, {}, {}},
        {"revert", {{"REVERT_HEAD", " r1 \n"}}, ConflictOperation::revert, "r1", {}, {}, {}, {}},
        {"empty merge head gives empty text", {{"MERGE_HEAD", ""}}, ConflictOperation::merge, "", {}, {}, {}, {}},
        {"merge message without apostrophe", {{"MERGE_HEAD", "m\n"}, {"MERGE_MSG", "Merge it\n"}},
         ConflictOperation::merge, "m", {}, {}, {}, {}},
        {"merge message with one apostrophe", {{"MERGE_HEAD", "m\n"}, {"MERGE_MSG", "Merge 'it\n"}},
         ConflictOperation::merge, "m", {}, {}, {}, {}},
        {"merge message quoting a/b/c", {{"MERGE_HEAD", "m\n"}, {"MERGE_MSG", "Merge 'a/b/c' and 'd'\n"}},
         ConflictOperation::merge, "m", "a/b/c", {}, {}, {}},
        {"merge message with adjacent apostrophes", {{"MERGE_HEAD", "m\n"}, {"MERGE_MSG", "Merge ''\n"}},
         ConflictOperation::merge, "m", "", {}, {}, {}},
        {"rebase-merge state",
         {{"rebase-merge/head-name", "refs/heads/feature/x\n"}, {"rebase-merge/onto", "onto1\n"},
          {"rebase-merge/orig-head", "orig1\n"}, {"REBASE_HEAD", "pick1\n"}},
         ConflictOperation::rebase, "pick1", "feature/x", "feature/x", "onto1", "orig1"},
        {"rebase head name of white space only", {{"rebase-merge/head-name", " \n\t\n"}},
         ConflictOperation::rebase, std::nullopt, {}, {}, {}, {}},
        {"rebase-apply is never read", {{"rebase-apply/head-name", "refs/heads/y\n"}, {"REBASE_HEAD", "pick2\n"}},
         ConflictOperation::rebase, "pick2", {}, {}, {}, {}},
        // A sequence whose stopped step was committed by hand: nothing
        // stopped, steps still to do.
        {"picks left to do", {{"sequencer/todo", "pick 1a2b A\npick 3c4d B\n"}}, ConflictOperation::cherryPick,
         std::nullopt, {}, {}, {}, {}},
        {"reverts left to do", {{"sequencer/todo", "revert 1a2b A\n"}}, ConflictOperation::revert, std::nullopt, {},
         {}, {}, {}},
        {"a stopped step wins over what is left", {{"sequencer/todo", "pick 3c4d B\n"}, {"CHERRY_PICK_HEAD", "c2\n"}},
         ConflictOperation::cherryPick, "c2", {}, {}, {}, {}},
        {"nothing left to do", {{"sequencer/todo", "\n"}}, std::nullopt, {}, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        // A new repository for each row, since a file left from one row, such as MERGE_HEAD, would
        // decide the operation of the next.
        GitFixture fixture;
        for (const auto& [name, content] : c.files) writeGitFile(fixture, name, content);
        GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
        EXPECT_EQ(repo.conflictOperation(), c.operation) << c.label;
        EXPECT_EQ(repo.theirsCommitHash(), c.theirsCommit) << c.label;
        EXPECT_EQ(repo.theirsBranchName(), c.theirsBranch) << c.label;
        EXPECT_EQ(repo.rebaseHeadName(), c.headName) << c.label;
        EXPECT_EQ(repo.rebaseOnto(), c.onto) << c.label;
        EXPECT_EQ(repo.rebaseOriginalHead(), c.originalHead) << c.label;
    }
}

// Compares the readers with what git itself knows about a real merge, then checks that abort
// returns HEAD to its old commit and announces its start and its end, in that order.
TEST(GitRepositoryConflictsTest, MergeConflictIsReadAsAMergeAndAbortPublishesItsEvents) {
    GitFixture fixture;
    makeConflictingBranches(fixture, "topic/feature");
    // Taken before the merge, as the commit the abort has to come back to.
    const std::string before = fixture.head();
    const std::string incoming = trimmedOutput(fixture.gitOK({"rev-parse", "topic/feature"}));
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());

    const auto error = caughtGitError([&] { repo.merge("topic/feature", true); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), GitError::Case::conflictDetected);
    EXPECT_EQ(repo.conflictOperation(), ConflictOperation::merge);
    EXPECT_EQ(repo.theirsBranchName(), "topic/feature");
    EXPECT_EQ(repo.theirsCommitHash(), incoming);
    EXPECT_EQ(repo.getConflictedFiles(), std::unordered_set<std::string>{"f"});

    // Opened only after the merge has failed, so the two events expected below are those of the
    // abort.
    auto stream = repo.events();
    repo.abortOperation();
    const auto events = drainEvents(stream);
    EXPECT_EQ(eventNames(events), (std::vector<std::string>{"startAbortingOperation", "operationAborted"}));
    // The name check above does not stop the test when it fails, so the size is asserted before
    // events[1] is used.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].as<GitEvent::OperationAborted>()->operation, ConflictOperation::merge);
    EXPECT_EQ(repo.conflictOperation(), std::nullopt);
    EXPECT_EQ(fixture.head(), before);

    // Nothing in progress: nothing is run, published or thrown.
    repo.abortOperation();
    repo.continueOperation();
    repo.skipOperation();
    EXPECT_TRUE(drainEventNames(stream).empty());
}

// What an abort would lose: resolutions staged and not yet committed. git
// keeps its record of resolved conflicts after the commit that took them, so
// a later conflict must not count those again.
TEST(GitRepositoryConflictsTest, ResolvedFilesAreTheResolutionsAnAbortWouldLose) {
    GitFixture fixture;
    makeConflictingBranches(fixture, "feature");
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
    ASSERT_TRUE(caughtGitError([&] { repo.merge("feature", true); }));
    // While "f" is still unmerged there is no resolution to lose. It is listed only once the
    // resolved text has been added to the index.
    EXPECT_TRUE(repo.resolvedFiles().empty());
    fixture.write("f", "resolved\n");
    fixture.gitOK({"add", "f"});
    EXPECT_EQ(repo.resolvedFiles(), std::vector<std::string>{"f"});
    // This commit concludes the merge, after which the resolution is in history and an abort could
    // no longer lose it.
    fixture.gitOK({"commit", "-q", "--no-edit"});
    // git's record still names "f" here; nothing of it is at stake.
    ASSERT_NE(fixture.gitOK({"ls-files", "--resolve-undo"}), "");
    EXPECT_TRUE(repo.resolvedFiles().empty());
}

// The feature branch changes both files but main changes only "f". The merge therefore stops on
// "f" and takes "g" without conflict, which gives the test a merged file to edit afterwards.
TEST(GitRepositoryConflictsTest, ForcedAbortResetsAMergeThatAPlainAbortCannotEnd) {
    GitFixture fixture;
    fixture.commitFile("f", "base\n", "base");
    fixture.commitFile("g", "g base\n", "g base");
    fixture.gitOK({"checkout", "-q", "-b", "feature"});
    fixture.commitFile("g", "g theirs\n", "g theirs");
    fixture.commitFile("f", "theirs\n", "theirs");
    fixture.gitOK({"checkout", "-q", "main"});
    fixture.commitFile("f", "ours\n", "ours");
    const std::string before = fixture.head();
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());

    EXPECT_TRUE(caughtGitError([&] { repo.merge("feature", true); }));
    // An unstaged edit of a file the merge changed makes git refuse to abort.
    fixture.write("g", "edited during the merge\n");
    auto stream = repo.events();
    const auto error = caughtGitError([&] { repo.abortOperation(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), GitError::Case::operationAbortFailed);
    EXPECT_EQ(error->operation(), ConflictOperation::merge);
    EXPECT_FALSE(error->value().empty());
    // Only the start is published when git refuses: there is no operationAborted event, and the
    // merge is still in progress for a later attempt.
    EXPECT_EQ(drainEventNames(stream), std::vector<std::string>{"startAbortingOperation"});
    EXPECT_EQ(repo.conflictOperation(), ConflictOperation::merge);

    // git merge stores the commit it started from in ORIG_HEAD. A hard reset to it drops the merge
    // state and overwrites the edit of "g" that blocked the plain abort.
    repo.reset("ORIG_HEAD", ResetMode::hard);
    EXPECT_EQ(repo.conflictOperation(), std::nullopt);
    EXPECT_EQ(fixture.head(), before);
    EXPECT_EQ(fixture.read("f"), "ours\n");
}

// Both feature commits rewrite the one line that main rewrote, so both replays conflict. The first
// is "base" to "feature one" on top of "main"; the second is "feature one" to "feature two" on top
// of "resolved". Skipping the second leaves "resolved" as the final content.
TEST(GitRepositoryConflictsTest, RebaseWithTwoConflictingCommitsStopsAgainOnContinueAndSkipFinishesIt) {
    GitFixture fixture;
    fixture.commitFile("f", "base\n", "base");
    fixture.gitOK({"checkout", "-q", "-b", "feature"});
    fixture.commitFile("f", "feature one\n", "one");
    fixture.commitFile("f", "feature two\n", "two");
    const std::string featureTip = fixture.head();
    fixture.gitOK({"checkout", "-q", "main"});
    fixture.commitFile("f", "main\n", "main");
    const std::string mainTip = fixture.head();
    // The test keeps its own pointer to the cache, so it can plant entries in the very object the
    // repository uses and look for them later.
    auto cache = std::make_shared<ObjectCache>();
    GitRepository repo(fixture.repo(), cache);

    const auto conflict = caughtGitError([&] { repo.rebase(std::string("feature"), "main"); });
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->kind(), GitError::Case::rebaseConflict);
    EXPECT_EQ(conflict->value(), "feature");
    EXPECT_EQ(repo.conflictOperation(), ConflictOperation::rebase);
    EXPECT_EQ(repo.rebaseHeadName(), "feature");
    EXPECT_EQ(repo.theirsBranchName(), "feature");
    // The target is reported as the commit hash of main, although the rebase was started with the
    // branch name.
    EXPECT_EQ(repo.rebaseOnto(), mainTip);
    EXPECT_EQ(repo.rebaseOriginalHead(), featureTip);
    ASSERT_TRUE(repo.theirsCommitHash());
    // This is the commit being replayed when the rebase stopped, given as a full SHA-1 hash of 40
    // hex digits.
    EXPECT_EQ(repo.theirsCommitHash()->size(), 40u);

    // Resolve the first stop; continuing commits it and stops at the second.
    fixture.write("f", "resolved\n");
    fixture.gitOK({"add", "f"});
    // Entries planted before continue and looked for after it. Continue commits the first
    // resolution before it stops again, so it has to drop them even though it ends in an error.
    const StaleCacheEntries stale{fixture.repo()};
    stale.fill(*cache);
    auto stream = repo.events();
    const auto stopped = caughtGitError([&] { repo.continueOperation(); });
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->kind(), GitError::Case::rebaseContinueFailed);
    EXPECT_EQ(drainEventNames(stream), std::vector<std::string>{"startContinuingOperation"});
    EXPECT_EQ(repo.conflictOperation(), ConflictOperation::rebase);
    EXPECT_EQ(stale.remaining(*cache), std::vector<std::string>{}) << "HEAD moved, so nothing cached may survive";

    // The failed continue emptied these entries, so they are planted again; otherwise the check
    // after the skip would pass without proving anything.
    stale.fill(*cache);
    repo.skipOperation();
    const auto events = drainEvents(stream);
    EXPECT_EQ(eventNames(events), (std::vector<std::string>{"startSkippingOperation", "operationSkipped"}));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].as<GitEvent::OperationSkipped>()->operation, ConflictOperation::rebase);
    // The skipped commit was the last one to replay, so the rebase ends with the skip and the
    // event says so.
    EXPECT_TRUE(events[1].as<GitEvent::OperationSkipped>()->isComplete);
    EXPECT_EQ(stale.remaining(*cache), std::vector<std::string>{});
    EXPECT_EQ(repo.conflictOperation(), std::nullopt);
    // HEAD is detached during a rebase, and symbolic-ref fails on a detached HEAD. The answer
    // "feature" shows that the branch was checked out again at the end.
    EXPECT_EQ(trimmedOutput(fixture.gitOK({"symbolic-ref", "--short", "HEAD"})), "feature");
    EXPECT_EQ(fixture.read("f"), "resolved\n");
}

// The cherry-pick has a single commit, so once its conflict is staged, continue has nothing left
// to stop on and reports completion in its second event.
TEST(GitRepositoryConflictsTest, ContinueThatFinishesReportsCompletion) {
    GitFixture fixture;
    makeConflictingBranches(fixture, "feature");
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
    EXPECT_TRUE(caughtGitError([&] { repo.cherryPick("feature"); }));
    EXPECT_EQ(repo.conflictOperation(), ConflictOperation::cherryPick);

    fixture.write("f", "both\n");
    fixture.gitOK({"add", "f"});
    auto stream = repo.events();
    repo.continueOperation();
    const auto events = drainEvents(stream);
    ASSERT_EQ(eventNames(events), (std::vector<std::string>{"startContinuingOperation", "operationContinued"}));
    EXPECT_EQ(events[1].as<GitEvent::OperationContinued>()->operation, ConflictOperation::cherryPick);
    EXPECT_TRUE(events[1].as<GitEvent::OperationContinued>()->isComplete);
    EXPECT_EQ(repo.conflictOperation(), std::nullopt);
}

// The apply backend keeps its state in rebase-apply, and the name readers look only into
// rebase-merge. The operation is still recognised as a rebase and the stopped commit is still
// known, but head name, target, original head and branch all stay empty.
TEST(GitRepositoryConflictsTest, ApplyStyleRebaseIsARebaseWithoutNames) {
    GitFixture fixture;
    makeConflictingBranches(fixture, "feature");
    fixture.gitOK({"checkout", "-q", "feature"});
    // Uses git and not gitOK, because stopping on the conflict makes the command exit with a code
    // other than 0.
    EXPECT_NE(fixture.git({"rebase", "--apply", "main"}).exitCode, 0);
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());

    ASSERT_TRUE(fs::is_directory(fixture.repo() / ".git" / "rebase-apply"));
    EXPECT_EQ(repo.conflictOperation(), ConflictOperation::rebase);
    EXPECT_EQ(repo.rebaseHeadName(), std::nullopt);
    EXPECT_EQ(repo.rebaseOnto(), std::nullopt);
    EXPECT_EQ(repo.rebaseOriginalHead(), std::nullopt);
    EXPECT_EQ(repo.theirsBranchName(), std::nullopt);
    EXPECT_EQ(repo.theirsCommitHash(), trimmedOutput(fixture.gitOK({"rev-parse", "feature"})));
    EXPECT_EQ(repo.getConflictedFiles(), std::unordered_set<std::string>{"f"});

    repo.abortOperation();
    EXPECT_EQ(repo.conflictOperation(), std::nullopt);
    // The abort goes back to the feature branch, which was checked out when the rebase began, so
    // "f" has that branch's content and not main's.
    EXPECT_EQ(fixture.read("f"), "theirs\n");
}

TEST(GitRepositoryConflictsTest, StagedFilesWithMarkersCountAsConflictedOnlyDuringAnOperation) {
    GitFixture fixture;
    makeConflictingBranches(fixture, "feature");
    fixture.commitFile("staged", "clean\n", "s");
    fixture.commitFile("unstaged", "clean\n", "u");
    fixture.commitFile("nospace", "clean\n", "n");
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
    // Plants three variants: "staged" has a proper marker in the index, "nospace" lacks the space
    // after the seven "<" characters, and "unstaged" has its marker only in the working tree. Just
    // the first should count, and just during an operation.
    auto markUp = [&] {
        fixture.write("staged", "<<<<<<< ours\nx\n");
        fixture.write("nospace", "<<<<<<<ours\nx\n");
        fixture.gitOK({"add", "staged", "nospace"});
        fixture.write("unstaged", "<<<<<<< ours\nx\n");
    };

    markUp();
    EXPECT_TRUE(repo.getConflictedFiles().empty()) << "outside an operation only unmerged paths count";
    // Clears the staged marker files, since git refuses to start a merge while the index differs
    // from HEAD. They are planted again once the merge has stopped.
    fixture.gitOK({"reset", "-q", "--hard"});

    EXPECT_TRUE(caughtGitError([&] { repo.merge("feature", true); }));
    markUp();
    // "f" is listed because it is unmerged, "staged" because of the marker in its index content.
    EXPECT_EQ(repo.getConflictedFiles(), (std::unordered_set<std::string>{"f", "staged"}));
    fixture.gitOK({"add", "f"});
    EXPECT_EQ(repo.getConflictedFiles(), (std::unordered_set<std::string>{"f", "staged"}))
        << "staging a file with its markers still in place does not resolve it";
    fixture.write("f", "resolved\n");
    fixture.gitOK({"add", "f"});
    // "f" is now staged without markers and leaves the set, while "staged" stays because nobody
    // has edited its marker away.
    EXPECT_EQ(repo.getConflictedFiles(), (std::unordered_set<std::string>{"staged"}));
}

// A merge has no steps to skip, so the refusal comes before startSkippingOperation would be
// published, and the merge is left as it was.
TEST(GitRepositoryConflictsTest, SkippingAMergeIsRefusedBeforeAnyEvent) {
    GitFixture fixture;
    makeConflictingBranches(fixture, "feature");
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
    EXPECT_TRUE(caughtGitError([&] { repo.merge("feature", false); }));
    auto stream = repo.events();

    const auto error = caughtGitError([&] { repo.skipOperation(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), GitError::Case::skipUnsupported);
    EXPECT_EQ(error->operation(), ConflictOperation::merge);
    EXPECT_TRUE(drainEventNames(stream).empty());
    EXPECT_EQ(repo.conflictOperation(), ConflictOperation::merge);
}

// In a linked worktree ".git" is a file that points to a separate git directory, and MERGE_HEAD
// and MERGE_MSG are kept there. Readers that took the main ".git" folder would find no merge here
// and might report the wrong tree's state.
TEST(GitRepositoryConflictsTest, ReadersUseTheGitDirectoryOfALinkedWorktree) {
    GitFixture fixture;
    makeConflictingBranches(fixture, "feature");
    const fs::path linked = fixture.root() / "linked";
    // Checks out a new branch "side" made from main, because git does not let two working trees
    // have the same branch checked out.
    fixture.gitOK({"worktree", "add", "-q", "-b", "side", linked.string(), "main"});
    // The message is given in full, since the branch name is read from its quoted part.
    EXPECT_NE(fixture.gitIn(linked, {"merge", "feature", "-m", "Merge branch 'feature'"}).exitCode, 0);
    GitRepository repo(linked, std::make_shared<ObjectCache>());

    EXPECT_EQ(repo.conflictOperation(), ConflictOperation::merge);
    EXPECT_EQ(repo.theirsBranchName(), "feature");
    EXPECT_EQ(repo.theirsCommitHash(), trimmedOutput(fixture.gitOK({"rev-parse", "feature"})));
    // The main working tree has no operation in progress.
    GitRepository mainRepo(fixture.repo(), std::make_shared<ObjectCache>());
    EXPECT_EQ(mainRepo.conflictOperation(), std::nullopt);

    repo.abortOperation();
    EXPECT_EQ(repo.conflictOperation(), std::nullopt);
}

// `cherry-pick A B` (or `revert A B`) stopped on A, resolved and committed in
// a terminal, still has B to do: it reads as the operation in progress,
// continue does B, and abort returns to where the sequence began, which git
// alone does not once a step was committed by hand.
TEST(GitRepositoryConflictsTest, ASequenceLeftBetweenStepsIsInProgressAndContinuesOrAbortsWhole) {
    struct Case {
        const char* label;
        ConflictOperation operation;
        // True ends the sequence with abort, false with continue.
        bool abort;
    };
    for (const Case c : {Case{"cherry-pick, continued", ConflictOperation::cherryPick, false},
                         Case{"cherry-pick, aborted", ConflictOperation::cherryPick, true},
                         Case{"revert, continued", ConflictOperation::revert, false},
                         Case{"revert, aborted", ConflictOperation::revert, true}}) {
        SCOPED_TRACE(c.label);
        GitFixture fixture;
        fixture.commitFile("f", "base\n", "base");
        std::string start;
        std::vector<std::string> command;
        // A rewrites "f", which main has rewritten too, so picking A stops. B only adds "g" and
        // applies without conflict.
        if (c.operation == ConflictOperation::cherryPick) {
            fixture.gitOK({"checkout", "-q", "-b", "side"});
            const std::string a = fixture.commitFile("f", "side\n", "A");
            const std::string b = fixture.commitFile("g", "g\n", "B");
            fixture.gitOK({"checkout", "-q", "main"});
            start = fixture.commitFile("f", "main\n", "main");
            command = {"cherry-pick", a, b};
        } else {
            const std::string a = fixture.commitFile("f", "A\n", "A");
            const std::string b = fixture.commitFile("g", "g\n", "B");
            // The later edit of "f" is what makes reverting A conflict. This commit is also the
            // point where the sequence begins, and so where an abort has to return.
            start = fixture.commitFile("f", "later\n", "later");
            command = {"revert", "--no-edit", a, b};  // A stops, B would revert cleanly
        }
        EXPECT_NE(fixture.gitIn(fixture.repo(), command).exitCode, 0);
        fixture.write("f", "resolved\n");
        fixture.gitOK({"add", "f"});
        // Committing by hand removes CHERRY_PICK_HEAD or REVERT_HEAD, but B is still to do, so git
        // keeps the sequencer folder. With a single commit in the command there would be no
        // sequence left to detect.
        fixture.gitOK({"commit", "-q", "--no-edit"});
        const std::string resolved = fixture.head();
        GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
        ASSERT_EQ(repo.conflictOperation(), c.operation);
        EXPECT_EQ(repo.theirsCommitHash(), std::nullopt);

        if (c.abort) {
            repo.abortOperation();
            // The abort also discards the commit made by hand: HEAD is at the start of the
            // sequence, not at the resolved commit.
            EXPECT_EQ(fixture.head(), start);
        } else {
            repo.continueOperation();
            // HEAD's parent is the commit made by hand, so continue added exactly one commit, that
            // of B, and did not repeat A.
            EXPECT_EQ(fixture.gitOK({"rev-parse", "HEAD~1"}), resolved + "\n");
            EXPECT_EQ(fixture.gitOK({"log", "-1", "--format=%s"}),
                      c.operation == ConflictOperation::cherryPick ? "B\n" : "Revert \"B\"\n");
        }
        EXPECT_EQ(repo.conflictOperation(), std::nullopt);
        // A sequencer folder left behind would make the finished sequence look as if it were still
        // in progress.
        EXPECT_FALSE(fs::exists(fixture.repo() / ".git" / "sequencer"));
        EXPECT_EQ(fixture.gitOK({"status", "--porcelain"}), "");
    }
}

}  // namespace git_repository_conflicts_tests
