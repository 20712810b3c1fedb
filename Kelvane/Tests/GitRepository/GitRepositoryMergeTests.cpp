/*
 * Checks the GitRepository operations that move a branch or change the index or working tree:
 * merge, rebase, cherry-pick, revert, reset and undoing one hunk. Tests compare the repository's
 * state, the events emitted, the GitError thrown and, in several cases, what is left in the
 * ObjectCache. The event stream is opened before an operation and drained after it; draining
 * empties it, so a later check sees only later events. Where the cache matters, it is filled with
 * stale entries first and the survivors are listed afterwards. One test scripts git's replies to
 * make both a pick and its stash pop fail.
 */
#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/Diffing/GitDiffParser.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/ScriptedGitRunner.h"
#include "Support/SequencerTestSupport.h"

#include <gtest/gtest.h>

namespace git_repository_merge_tests {

using namespace kelvane;
using namespace kelvane::testing;

namespace {

// Text without a newline comes back whole, because find then returns npos and substr takes
// everything.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Porcelain v1 keeps a fixed layout that can be compared as text: the first column is the index,
// the second the working tree. -uall lists untracked files one by one instead of naming just their
// folder.
std::string statusOf(const GitFixture& fixture) {
    return fixture.gitOK({"status", "--porcelain=v1", "-uall"});
}

}  // namespace

TEST(GitRepositoryMergeTest, MergeCompletesOrNamesTheBranchItCouldNotMerge) {
    GitFixture fixture;
    fixture.commitFile("f", "base\n", "base");
    fixture.gitOK({"checkout", "-q", "-b", "feature"});
    fixture.commitFile("g", "g\n", "g");
    fixture.gitOK({"checkout", "-q", "main"});
    auto cache = std::make_shared<ObjectCache>();
    GitRepository repo(fixture.repo(), cache);
    const StaleCacheEntries stale{fixture.repo()};

    stale.fill(*cache);
    auto stream = repo.events();
    // main is an ancestor of feature, so git could simply fast-forward. With true passed there
    // must still be a merge commit, which the subject check below confirms.
    repo.merge("feature", true);
    const auto events = drainEvents(stream);
    ASSERT_EQ(eventNames(events), (std::vector<std::string>{"startMerging", "operationCompleted"}));
    EXPECT_EQ(events[0].as<GitEvent::StartMerging>()->branch, "feature");
    EXPECT_EQ(events[1].as<GitEvent::OperationCompleted>()->operation, ConflictOperation::merge);
    EXPECT_EQ(events[1].as<GitEvent::OperationCompleted>()->ref, "feature");
    // Of the four planted entries only the commit one survives: a merge moves HEAD and the branch
    // but leaves existing commits as they were.
    EXPECT_EQ(stale.remaining(*cache), std::vector<std::string>{"commit"});
    EXPECT_EQ(fixture.gitOK({"log", "-1", "--format=%s"}), "Merge branch 'feature'\n");

    // Filled again because the successful merge emptied most of it; otherwise the count of four
    // after the failure would prove nothing.
    stale.fill(*cache);
    const auto error = caughtGitError([&] { repo.merge("no-such-branch", false); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), GitError::Case::mergeFailed);
    EXPECT_EQ(error->value(), "no-such-branch");
    // The start event is sent before git fails, so a listener may see a start with no completion
    // and must learn of the failure from the thrown error.
    EXPECT_EQ(drainEventNames(stream), std::vector<std::string>{"startMerging"});
    EXPECT_EQ(stale.remaining(*cache).size(), 4u) << "a failure leaves the cache alone";
}

TEST(GitRepositoryMergeTest, RebaseNamesTheBranchOrElseTheTarget) {
    GitFixture fixture;
    fixture.commitFile("f", "base\n", "base");
    fixture.gitOK({"checkout", "-q", "-b", "feature"});
    fixture.commitFile("g", "g\n", "g");
    fixture.gitOK({"checkout", "-q", "main"});
    fixture.commitFile("h", "h\n", "h");
    auto cache = std::make_shared<ObjectCache>();
    GitRepository repo(fixture.repo(), cache);
    const StaleCacheEntries stale{fixture.repo()};

    stale.fill(*cache);
    auto stream = repo.events();
    repo.rebase(std::string("feature"), "main");
    auto events = drainEvents(stream);
    ASSERT_EQ(eventNames(events), (std::vector<std::string>{"startRebasing", "operationCompleted"}));
    EXPECT_EQ(events[1].as<GitEvent::OperationCompleted>()->operation, ConflictOperation::rebase);
    // When a branch is given, the event names that branch and not the target it was moved onto.
    EXPECT_EQ(events[1].as<GitEvent::OperationCompleted>()->ref, "feature");
    // Unlike a merge, a rebase drops the commit entry as well, so nothing planted is left.
    EXPECT_EQ(stale.remaining(*cache), std::vector<std::string>{});
    // h was committed on main only, so finding it on disk shows that feature is checked out and
    // now sits on top of main.
    EXPECT_TRUE(fixture.exists("h"));

    // Current branch: the target names the rebase.
    fixture.gitOK({"checkout", "-q", "-b", "later", "main~1"});
    // The new branch starts at main~1, one commit behind main, so the rebase has somewhere to
    // move. No branch is passed, which makes the target the name in the event.
    repo.rebase(std::nullopt, "main");
    events = drainEvents(stream);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].as<GitEvent::OperationCompleted>()->ref, "main");

    struct Case { std::optional<std::string> branch; std::string named; };
    // The unknown target is what fails in both cases, yet the error carries the branch when there
    // is one: feature with nowhere reports feature, and no branch with nowhere reports nowhere.
    for (const Case& c : {Case{std::nullopt, "nowhere"}, Case{std::string("feature"), "feature"}}) {
        const auto error = caughtGitError([&] { repo.rebase(c.branch, "nowhere"); });
        ASSERT_TRUE(error) << c.named;
        EXPECT_EQ(error->kind(), GitError::Case::rebaseFailed) << c.named;
        EXPECT_EQ(error->value(), c.named);
    }
}

TEST(GitRepositoryMergeTest, CherryPickStashesAndRestoresLocalChanges) {
    GitFixture fixture;
    fixture.commitFile("f", "base\n", "base");
    // local has to be tracked, so that editing it later gives a modified file alongside the
    // untracked one.
    fixture.commitFile("local", "committed\n", "local");
    fixture.gitOK({"checkout", "-q", "-b", "feature"});
    const std::string picked = fixture.commitFile("g", "g\n", "g");
    fixture.gitOK({"checkout", "-q", "main"});
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
    auto stream = repo.events();

    // Clean tree: no stash at all.
    repo.cherryPick(picked);
    auto events = drainEvents(stream);
    ASSERT_EQ(eventNames(events), (std::vector<std::string>{"startCherryPicking", "operationCompleted"}));
    EXPECT_EQ(events[1].as<GitEvent::OperationCompleted>()->ref, picked);
    // Drops the picked commit and its file g, so the same commit can be picked again without
    // turning out empty.
    fixture.gitOK({"reset", "-q", "--hard", "HEAD~1"});

    fixture.write("local", "edited\n");
    fixture.write("untracked", "new\n");
    repo.cherryPick(picked);
    events = drainEvents(stream);
    EXPECT_EQ(eventNames(events),
              (std::vector<std::string>{"startCherryPicking", "stashed", "stashPopped", "operationCompleted"}));
    // The stash that is popped must be the one this pick pushed, so the two events carry the same
    // id.
    EXPECT_EQ(events[1].as<GitEvent::Stashed>()->id, events[2].as<GitEvent::StashPopped>()->id);
    EXPECT_EQ(fixture.read("g"), "g\n");
    EXPECT_EQ(fixture.read("local"), "edited\n");
    EXPECT_EQ(fixture.read("untracked"), "new\n");
    // An empty list shows that the stash entry was removed after it was restored, not merely
    // applied.
    EXPECT_EQ(fixture.gitOK({"stash", "list"}), "");
}

TEST(GitRepositoryMergeTest, EmptyCherryPickIsSkippedAndTheLocalChangesComeBack) {
    GitFixture fixture;
    fixture.commitFile("f", "base\n", "base");
    fixture.gitOK({"checkout", "-q", "-b", "feature"});
    const std::string picked = fixture.commitFile("g", "same\n", "g on feature");
    fixture.gitOK({"checkout", "-q", "main"});
    // main already has g with the same content, so picking the feature commit would change nothing
    // and git has no commit to make.
    fixture.commitFile("g", "same\n", "g on main");
    // This edit makes the tree dirty, so the skipped pick also has to go through the stash and the
    // pop, and the pop must come before the skip is announced.
    fixture.write("f", "local edit\n");
    const std::string before = fixture.head();
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
    auto stream = repo.events();

    repo.cherryPick(picked);
    const auto events = drainEvents(stream);
    ASSERT_EQ(eventNames(events),
              (std::vector<std::string>{"startCherryPicking", "stashed", "stashPopped", "operationSkipped"}));
    EXPECT_EQ(events[3].as<GitEvent::OperationSkipped>()->operation, ConflictOperation::cherryPick);
    EXPECT_TRUE(events[3].as<GitEvent::OperationSkipped>()->isComplete);
    EXPECT_EQ(fixture.head(), before);
    // The skip has to clear git's cherry-pick state too; otherwise the repository would still look
    // as if an operation were under way.
    EXPECT_EQ(repo.conflictOperation(), std::nullopt);
    EXPECT_EQ(fixture.read("f"), "local edit\n");
    EXPECT_EQ(fixture.gitOK({"stash", "list"}), "");
}

TEST(GitRepositoryMergeTest, ConflictedCherryPickKeepsItsAutomaticStashOnTop) {
    GitFixture fixture;
    makeConflictingBranches(fixture, "feature");
    // An untracked file alone is enough to make the tree count as dirty, so the pick below pushes
    // a stash.
    fixture.write("untracked", "mine\n");
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());

    // A branch name picks the commit at its tip, and the error repeats the argument as given
    // rather than the resolved hash.
    const auto error = caughtGitError([&] { repo.cherryPick("feature"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), GitError::Case::cherryPickConflict);
    EXPECT_EQ(error->value(), "feature");
    EXPECT_EQ(repo.conflictOperation(), ConflictOperation::cherryPick);
    const auto stashes = repo.getStashes();
    // On a conflict the pick is still in progress, so the stash is kept for later instead of being
    // popped onto conflicted files.
    ASSERT_EQ(stashes.size(), 1u);
    EXPECT_NE(stashes[0].message.find("Auto stash before cherry-pick"), std::string::npos) << stashes[0].message;

    // A pick that fails for another reason pops the stash back before it reports.
    repo.abortOperation();
    // Puts the untracked file back, so the next pick starts from a dirty tree with an empty stash
    // list, and the checks at the end speak only of that pick.
    repo.stashPop(stashes[0].hash);
    const auto failed = caughtGitError([&] { repo.cherryPick("no-such-commit"); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind(), GitError::Case::cherryPickFailed);
    EXPECT_EQ(fixture.read("untracked"), "mine\n");
    EXPECT_TRUE(repo.getStashes().empty());
}

TEST(GitRepositoryMergeTest, RevertCommitsTheInverseOrStopsOnConflicts) {
    GitFixture fixture;
    fixture.commitFile("f", "one\n", "one");
    const std::string second = fixture.commitFile("f", "two\n", "two");
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
    auto stream = repo.events();

    repo.revertCommit(second);
    const auto events = drainEvents(stream);
    ASSERT_EQ(eventNames(events), (std::vector<std::string>{"startReverting", "operationCompleted"}));
    EXPECT_EQ(events[0].as<GitEvent::StartReverting>()->hash, second);
    EXPECT_EQ(events[1].as<GitEvent::OperationCompleted>()->operation, ConflictOperation::revert);
    EXPECT_EQ(fixture.read("f"), "one\n");
    EXPECT_EQ(firstLine(fixture.gitOK({"log", "-1", "--format=%s"})), "Revert \"two\"");

    fixture.commitFile("f", "three\n", "three");
    // Reverting the second commit means turning two back into one, but f now holds three, so git
    // cannot apply the inverse and stops on a conflict.
    const auto conflict = caughtGitError([&] { repo.revertCommit(second); });
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->kind(), GitError::Case::revertConflict);
    EXPECT_EQ(repo.conflictOperation(), ConflictOperation::revert);
    // During a revert, theirs is the commit being undone.
    EXPECT_EQ(repo.theirsCommitHash(), second);
    repo.abortOperation();

    // An unknown commit never starts a revert, so it gets revertFailed, not revertConflict. The
    // abort above has to come first, as git refuses a new revert while one is unfinished.
    const auto failed = caughtGitError([&] { repo.revertCommit("no-such-commit"); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind(), GitError::Case::revertFailed);
}

TEST(GitRepositoryMergeTest, ResetModesMoveHeadIndexAndFilesAsNamed) {
    // Holds a mode with the porcelain status and the content of f expected after moving back from
    // two to one.
    struct Case { ResetMode mode; std::string status; std::string content; };
    // Soft leaves the index at two, so the difference is staged and M stands in the first column.
    // Mixed moves the index back, so M shifts to the second column. Hard also rewrites the file,
    // leaving an empty status.
    const std::vector<Case> cases{
        {ResetMode::soft, "M  f\n", "two\n"},
        {ResetMode::mixed, " M f\n", "two\n"},
        {ResetMode::hard, "", "one\n"},
    };
    for (const auto& c : cases) {
        // Built anew for each mode, since a reset changes the very state the next mode would start
        // from.
        GitFixture fixture;
        const std::string first = fixture.commitFile("f", "one\n", "one");
        fixture.commitFile("f", "two\n", "two");
        auto cache = std::make_shared<ObjectCache>();
        GitRepository repo(fixture.repo(), cache);
        const StaleCacheEntries stale{fixture.repo()};
        stale.fill(*cache);
        auto stream = repo.events();

        repo.reset(first, c.mode);
        const auto events = drainEvents(stream);
        const std::string label = rawValue(c.mode);
        ASSERT_EQ(eventNames(events), (std::vector<std::string>{"startResetting", "resetCompleted"})) << label;
        EXPECT_EQ(events[0].as<GitEvent::StartResetting>()->mode, c.mode) << label;
        EXPECT_EQ(events[1].as<GitEvent::ResetCompleted>()->mode, c.mode) << label;
        EXPECT_EQ(fixture.head(), first) << label;
        EXPECT_EQ(statusOf(fixture), c.status) << label;
        EXPECT_EQ(fixture.read("f"), c.content) << label;
        // All three modes clear every planted entry, even soft, which touches neither the index
        // nor the files.
        EXPECT_EQ(stale.remaining(*cache), std::vector<std::string>{}) << label;

        const auto error = caughtGitError([&] { repo.reset("no-such-commit", c.mode); });
        ASSERT_TRUE(error) << label;
        EXPECT_EQ(error->kind(), GitError::Case::resetFailed) << label;
        EXPECT_EQ(error->value(), "no-such-commit") << label;
        EXPECT_EQ(drainEventNames(stream), std::vector<std::string>{"startResetting"}) << label;
    }
}

// A branch often shares its name with a folder ("docs"), and a file may be
// named "HEAD": a revision is never read as a path.
TEST(GitRepositoryMergeTest, RevisionsNamedLikeFilesAreReadAsRevisions) {
    GitFixture fixture;
    const std::string first = fixture.commitFile("docs/f", "one\n", "one");
    // docs now names both a folder and a branch at the first commit, a pair git calls ambiguous
    // unless the command says which is meant.
    fixture.gitOK({"branch", "docs"});
    const std::string second = fixture.commitFile("HEAD", "two\n", "two");
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());

    const auto commit = repo.getCommit("docs");
    ASSERT_TRUE(commit);
    EXPECT_EQ(commit->id, first);
    fixture.write("HEAD", "local\n");
    // Restoring needs the revision HEAD while a file called HEAD lies in the same folder; the
    // local text must give way to the committed one.
    repo.discardAllFiles();
    EXPECT_EQ(fixture.read("HEAD"), "two\n");
    for (const ResetMode mode : {ResetMode::soft, ResetMode::mixed, ResetMode::hard}) {
        repo.reset("docs", mode);
        EXPECT_EQ(fixture.head(), first) << rawValue(mode);
        // Returns to the second commit by its hash, so each mode has a real move to make and the
        // setup itself has no ambiguous name.
        fixture.gitOK({"reset", "-q", "--hard", second});
    }
    repo.resetKeepingChanges("docs");
    EXPECT_EQ(fixture.head(), first);
}

TEST(GitRepositoryMergeTest, KeepingResetMovesPastUnrelatedChangesAndRefusesOverlappingOnes) {
    GitFixture fixture;
    const std::string first = fixture.commitFile("f", "one\n", "one");
    fixture.commitFile("g", "g\n", "g");
    fixture.commitFile("f", "two\n", "two");
    auto cache = std::make_shared<ObjectCache>();
    GitRepository repo(fixture.repo(), cache);
    const StaleCacheEntries stale{fixture.repo()};
    stale.fill(*cache);
    auto stream = repo.events();

    // "g" differs between HEAD and the target too, but "f" does not carry a
    // local change there: only a change to "f" is in the way.
    fixture.write("f", "local\n");
    const std::string tip = fixture.head();
    // f differs between HEAD and the target and has a local edit too, so moving would overwrite
    // that edit. The reset must refuse and leave HEAD and the file alone.
    const auto refused = caughtGitError([&] { repo.resetKeepingChanges(first); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), GitError::Case::resetFailed);
    EXPECT_EQ(fixture.head(), tip);
    EXPECT_EQ(fixture.read("f"), "local\n");
    EXPECT_EQ(drainEventNames(stream), std::vector<std::string>{"startResetting"});

    // Removes the edit that was in the way. The two files written next exist in neither commit, so
    // they do not block the move.
    fixture.gitOK({"checkout", "--", "f"});
    fixture.write("untracked", "u\n");
    fixture.write("notes", "n\n");
    fixture.gitOK({"add", "notes"});
    repo.resetKeepingChanges(first);
    const auto events = drainEvents(stream);
    ASSERT_EQ(eventNames(events), (std::vector<std::string>{"startResetting", "resetCompleted"}));
    // The event reports hard as its mode, so from the event alone a listener cannot tell a keeping
    // reset from a plain hard one.
    EXPECT_EQ(events[1].as<GitEvent::ResetCompleted>()->mode, ResetMode::hard);
    EXPECT_EQ(fixture.head(), first);
    EXPECT_EQ(fixture.read("f"), "one\n");
    // g was added after the target commit and has no local change, so moving back deletes it.
    EXPECT_FALSE(fixture.exists("g"));
    EXPECT_EQ(fixture.read("untracked"), "u\n");
    EXPECT_EQ(fixture.read("notes"), "n\n");
    // The keeping reset ends with a mixed reset of the index: a staged
    // addition stays on disk but is no longer staged.
    EXPECT_EQ(statusOf(fixture), "?? notes\n?? untracked\n");
    EXPECT_EQ(stale.remaining(*cache), std::vector<std::string>{});
}

TEST(GitRepositoryMergeTest, CherryPickStashesOnlyADirtyTreeAndReportsItsOwnFailureOverAFailedPop) {
    const std::string stashHash(40, 'a');
    // Builds a new runner for each pass, so the run counts start from zero. Both the pick and the
    // pop are scripted to fail, and only the status reply depends on dirty.
    auto scripted = [&](bool dirty) {
        auto runner = std::make_shared<ScriptedGitRunner>();
        // A dirty tree is one status entry closed by a NUL; a clean one is empty output.
        runner->respond("status", CommandResult(dirty ? std::string(" M f", 4) + '\0' : "", "", 0));
        runner->respond("stashPush", CommandResult("Saved working directory", "", 0));
        // The four fields are separated by NULs built as one-character strings. Written inside the
        // literal, \0 followed by the digits 1 and 7 would be read as a single octal escape.
        runner->respond("stashList",
                        CommandResult("stash@{0}" + std::string(1, '\0') + stashHash + std::string(1, '\0') +
                                          "1700000000" + std::string(1, '\0') + "On main: Auto stash before cherry-pick\n",
                                      "", 0));
        runner->respond("cherryPick", CommandResult("", "fatal: bad object abc\n", 128));
        runner->respond("stashPop", CommandResult("", "error: could not restore untracked files\n", 1));
        return runner;
    };

    for (const bool dirty : {false, true}) {
        auto runner = scripted(dirty);
        GitRepository repo("/nonexistent", std::make_shared<ObjectCache>(), runner, runner);
        auto stream = repo.events();
        const auto error = caughtGitError([&] { repo.cherryPick("abc"); });
        ASSERT_TRUE(error) << dirty;
        // With a dirty tree the pop fails as well, but the caller must still get the pick's error,
        // since that is the operation it asked for.
        EXPECT_EQ(error->kind(), GitError::Case::cherryPickFailed) << dirty;
        EXPECT_EQ(error->value(), "abc");
        EXPECT_EQ(runner->runCount("stashPush"), dirty ? 1 : 0);
        EXPECT_EQ(runner->runCount("stashPop"), dirty ? 1 : 0);
        // The pop was tried but did not succeed, so no stashPopped event may appear, and nothing
        // reports completion.
        const std::vector<std::string> expected =
            dirty ? std::vector<std::string>{"startCherryPicking", "stashed"} : std::vector<std::string>{"startCherryPicking"};
        EXPECT_EQ(drainEventNames(stream), expected);
    }
}

TEST(GitRepositoryMergeTest, RevertHunkUndoesOneCommittedHunkInTheWorkingTreeOnly) {
    GitFixture fixture;
    std::string original;
    for (int i = 1; i <= 20; ++i) original += "line " + std::to_string(i) + "\n";
    fixture.commitFile("f", original, "twenty lines");
    std::string changed = original;
    changed.replace(changed.find("line 2\n"), 7, "line two\n");
    changed.replace(changed.find("line 18\n"), 8, "line eighteen\n");
    fixture.commitFile("f", changed, "two changes");
    // The empty format drops the commit header, leaving only the diff for the parser.
    const auto hunks = GitDiffParser().parse(fixture.gitOK({"show", "--format=", "HEAD", "--", "f"}));
    ASSERT_EQ(hunks.size(), 2u);
    auto cache = std::make_shared<ObjectCache>();
    GitRepository repo(fixture.repo(), cache);
    const StaleCacheEntries stale{fixture.repo()};
    stale.fill(*cache);
    auto stream = repo.events();

    repo.revertHunk(hunks[1], "f");
    std::string expected = changed;
    expected.replace(expected.find("line eighteen\n"), 14, "line 18\n");
    EXPECT_EQ(fixture.read("f"), expected);
    // M in the second column means that only the file changed; nothing was staged.
    EXPECT_EQ(statusOf(fixture), " M f\n");
    const auto events = drainEvents(stream);
    ASSERT_EQ(eventNames(events), std::vector<std::string>{"hunkReverted"});
    EXPECT_EQ(events[0].as<GitEvent::HunkReverted>()->hunk, hunks[1]);
    EXPECT_EQ(events[0].as<GitEvent::HunkReverted>()->path, "f");
    // No commit or ref moved, so those entries stay valid and just the fourth planted one is
    // dropped.
    EXPECT_EQ(stale.remaining(*cache), (std::vector<std::string>{"head", "refs", "commit"}));

    // Applied a second time the hunk no longer matches.
    stale.fill(*cache);
    const auto error = caughtGitError([&] { repo.revertHunk(hunks[1], "f"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), GitError::Case::revertHunkFailed);
    EXPECT_EQ(error->value(), "f");
    EXPECT_EQ(fixture.read("f"), expected);
    // Undoing a hunk has no start event, so a failure leaves the stream empty, unlike a failed
    // merge or reset.
    EXPECT_TRUE(drainEventNames(stream).empty());
    EXPECT_EQ(stale.remaining(*cache).size(), 4u);
}

}  // namespace git_repository_merge_tests
