/*
 * Tests how the reader lists the index and the status, and above all when an index listing may
 * come from the cache. Scripted runners give prepared answers, which lets a test inject failures
 * or slip an invalidation into a running listing; the later tests use real git and change the
 * index behind the reader's back. The run count per command case is the evidence: if it does not
 * rise, the cache answered. Status is asked of git each time, while a snapshot is reused until it
 * is invalidated or its index file changes.
 */
#include <kelvane/WorkingTree/WorkingTreeReader.h>

#include <kelvane/GitCommand/CommandRunner.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitIndexReader/GitIndexReader.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include <kelvane/RefReader/RefReader.h>
#include "Support/GitFixture.h"
#include "Support/ScriptedGitRunner.h"
#include "Support/SimpleGitRunner.h"
#include <kelvane/WorkingTree/WorkingTreeParser.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <utility>

namespace working_tree_reader_tests {

using namespace kelvane;
using kelvane::testing::GitFixture;
using kelvane::testing::ScriptedGitRunner;
using kelvane::testing::SimpleGitRunner;

namespace {

// Bundles a reader with the runner and the cache it works on, so a test can script or count runs
// and look into the cache. The index reader gets the same runner, so its listings are counted too.
// `cache` must stay declared before `reader`, whose initialiser uses it.
template <typename Runner>
struct Reader {
    std::shared_ptr<Runner> runner;
    std::shared_ptr<ObjectCache> cache = std::make_shared<ObjectCache>();
    WorkingTreeReader reader;

    Reader(std::filesystem::path repo, std::shared_ptr<Runner> runner)
        : runner(runner),
          reader(repo, runner, std::make_shared<WorkingTreeParser>(), cache, std::make_shared<GitIndexReader>(runner)) {}
};

// One entry as `git ls-files --stage -z` prints it: mode, object name, stage 0 for no conflict, a
// tab, the path and a NUL. The NUL is built as a one-character string, because appending the
// literal "\0" would add nothing.
std::string record(const std::string& path) {
    return "100644 " + std::string(40, 'a') + " 0\t" + path + std::string(1, '\0');
}

}  // namespace

TEST(WorkingTreeReaderTest, ServesTheIndexSnapshotFromTheCacheUntilInvalidated) {
    // Nothing has to exist at /repo, as the runner answers from its script; a missing index file
    // does not prevent caching.
    Reader<ScriptedGitRunner> r("/repo", std::make_shared<ScriptedGitRunner>());
    r.runner->respond("lsFilesStaged", CommandResult(record("a.txt"), "", 0));

    auto first = r.reader.indexSnapshot();
    auto second = r.reader.indexSnapshot();
    EXPECT_EQ(r.runner->runCount("lsFilesStaged"), 1);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first->contains("a.txt"));
    EXPECT_TRUE(r.cache->contains(CacheKey::indexSnapshot("/repo/.git/index")));
    EXPECT_EQ(r.reader.indexPath(), std::filesystem::path("/repo/.git/index"));

    // The new answer has one entry more, so a count of 2 below proves that the snapshot was read
    // anew after the invalidation.
    r.runner->respond("lsFilesStaged", CommandResult(record("a.txt") + record("b.txt"), "", 0));
    r.reader.invalidateIndexCache();
    EXPECT_FALSE(r.cache->contains(CacheKey::indexSnapshot("/repo/.git/index")));
    EXPECT_EQ(r.reader.indexSnapshot()->entryCount(), 2);
    EXPECT_EQ(r.runner->runCount("lsFilesStaged"), 2);
    // Other keys are left alone.
    r.cache->set(CacheKey::head(), std::string("x"));
    r.reader.invalidateIndexCache();
    EXPECT_TRUE(r.cache->contains(CacheKey::head()));
}

// A write that ends while the index is being listed invalidates the cache;
// the listing may show the index from before the write, so it must not be
// kept (a later discard would take a staged file for untracked).
TEST(WorkingTreeReaderTest, AListingThatOverlapsAnInvalidationIsNotCached) {
    // Calls `during` once the listing has been produced but before the reader receives it, the
    // moment at which an invalidation is easily lost.
    struct InterruptedRunner : ScriptedGitRunner {
        std::function<void()> during;
        using GitCommandable::run;
        CommandResult run(const GitCommand& command, const base::CancellationToken& token) override {
            CommandResult result = ScriptedGitRunner::run(command, token);
            // `exchange` empties the hook before it is called, so neither a listing started inside
            // it nor a later one sets it off again.
            if (std::string(command.caseName()) == "lsFilesStaged" && during) std::exchange(during, nullptr)();
            return result;
        }
    };
    auto runner = std::make_shared<InterruptedRunner>();
    Reader<InterruptedRunner> r("/repo", runner);
    runner->respond("lsFilesStaged", CommandResult("", "", 0));
    runner->during = [&] {
        runner->respond("lsFilesStaged", CommandResult(record("a.txt"), "", 0));
        r.reader.invalidateIndexCache();
    };
    // The first caller still gets the old, empty listing; it is just not stored. The second call
    // therefore runs git and finds a.txt, and the third is served from the cache, which makes two
    // runs for three calls.
    EXPECT_FALSE(r.reader.indexSnapshot()->contains("a.txt"));
    EXPECT_TRUE(r.reader.indexSnapshot()->contains("a.txt"));
    EXPECT_TRUE(r.reader.indexSnapshot()->contains("a.txt"));
    EXPECT_EQ(runner->runCount("lsFilesStaged"), 2);
}

// When the index file cannot be looked at, no listing can be trusted later.
TEST(WorkingTreeReaderTest, NothingIsCachedWhileTheIndexFileCannotBeLookedAt) {
    GitFixture fixture(false);
    std::filesystem::create_directories(fixture.repo() / ".git");
    // A link that points to itself makes looking at the file fail with a loop error. That differs
    // from a missing file, which is a known state under which a listing may be kept.
    std::filesystem::create_symlink("index", fixture.repo() / ".git" / "index");
    Reader<ScriptedGitRunner> r(fixture.repo(), std::make_shared<ScriptedGitRunner>());
    r.runner->respond("lsFilesStaged", CommandResult(record("a.txt"), "", 0));
    EXPECT_TRUE(r.reader.indexSnapshot()->contains("a.txt"));
    EXPECT_TRUE(r.reader.indexSnapshot()->contains("a.txt"));
    EXPECT_EQ(r.runner->runCount("lsFilesStaged"), 2);
    EXPECT_EQ(r.cache->stats().currentSize, 0);
}

TEST(WorkingTreeReaderTest, RunnerFailuresPassThroughAndCacheNothing) {
    Reader<ScriptedGitRunner> r("/repo", std::make_shared<ScriptedGitRunner>());
    r.runner->fail("lsFilesStaged", std::make_exception_ptr(GitError::gitNotFound()));
    r.runner->fail("status", std::make_exception_ptr(GitError::gitNotFound()));
    // The second round shows that a failure is not remembered: git is run again, and the runner's
    // own error arrives unchanged both times.
    for (int round = 0; round < 2; ++round) {
        try {
            r.reader.indexSnapshot();
            // FAIL records the failure and returns from the test without throwing, so the handler
            // below cannot swallow it.
            FAIL() << "expected an error";
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), GitError::Case::gitNotFound);
        }
    }
    EXPECT_EQ(r.runner->runCount("lsFilesStaged"), 2);
    EXPECT_EQ(r.cache->stats().currentSize, 0);
    try {
        r.reader.workingTreeStatus();
        FAIL() << "expected an error";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::gitNotFound);
    }
}

TEST(WorkingTreeReaderTest, StatusFailureIsWorkingTreeStatusFailedAndNothingIsCached) {
    Reader<ScriptedGitRunner> r("/repo", std::make_shared<ScriptedGitRunner>());
    // The output names a changed file, yet the exit code decides: a failed status must not pass
    // for a partial answer.
    r.runner->respond("status", CommandResult(" M a\0", "fatal: not a git repository", 128));
    try {
        r.reader.workingTreeStatus();
        FAIL() << "expected an error";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::workingTreeStatusFailed);
    }
    // The parser depends on this exact form, above all on -z. Ignoring dirty submodules leaves out
    // edits inside them, while a submodule moved to another commit is still reported.
    EXPECT_EQ(r.runner->arguments().front(),
              (std::vector<std::string>{"status", "--porcelain=v1", "-z", "-uall", "--find-renames",
                                        "--ignore-submodules=dirty"}));
    // The length is given so that the closing NUL is kept: four characters and the NUL make five
    // bytes.
    r.runner->respond("status", CommandResult(std::string(" M a\0", 5), "", 0));
    EXPECT_EQ(r.reader.workingTreeStatus().files().size(), 1u);
    EXPECT_EQ(r.reader.workingTreeStatus().files().size(), 1u);
    // One failed and two successful calls make three runs, so status answers are not cached.
    EXPECT_EQ(r.runner->runCount("status"), 3);
    EXPECT_EQ(r.cache->stats().currentSize, 0);
}

// Real git from here on.

TEST(WorkingTreeReaderGitTest, CleanTreeAndEmptyRepository) {
    GitFixture fixture;
    Reader<SimpleGitRunner> r(fixture.repo(), std::make_shared<SimpleGitRunner>(fixture.repo()));
    EXPECT_EQ(r.reader.workingTreeStatus().files().size(), 0u);
    EXPECT_EQ(r.reader.indexSnapshot()->entryCount(), 0);

    fixture.commitFile("a.txt", "1\n", "first");
    r.reader.invalidateIndexCache();
    EXPECT_EQ(r.reader.workingTreeStatus().files().size(), 0u);
    EXPECT_EQ(r.reader.indexSnapshot()->entryCount(), 1);

    fixture.write("new dir/n.txt", "n\n");
    fixture.write("a.txt", "2\n");
    // The untracked file in the new folder is listed beside the edited a.txt, hence two files.
    WorkingTreeStatus status = r.reader.workingTreeStatus();
    ASSERT_EQ(status.files().size(), 2u);
    EXPECT_TRUE(status.conflictedFiles().empty());
}

TEST(WorkingTreeReaderGitTest, MergeConflictSnapshotIsCachedUntilTheIndexChanges) {
    GitFixture fixture;
    fixture.commitFile("shared.txt", "base\n", "base");
    fixture.gitOK({"checkout", "-q", "-b", "topic"});
    fixture.commitFile("shared.txt", "topic\n", "topic change");
    fixture.gitOK({"checkout", "-q", "main"});
    fixture.commitFile("shared.txt", "main\n", "main change");
    // A failed merge leaves shared.txt in the index at stages 1, 2 and 3 instead of 0, which is
    // how git records a conflict.
    ASSERT_NE(fixture.git({"merge", "topic"}).exitCode, 0);

    Reader<SimpleGitRunner> r(fixture.repo(), std::make_shared<SimpleGitRunner>(fixture.repo()));
    auto snapshot = r.reader.indexSnapshot();
    EXPECT_EQ(snapshot->conflictedPaths, (std::unordered_set<std::string>{"shared.txt"}));
    EXPECT_EQ(r.reader.workingTreeStatus().conflictedFiles(), (std::unordered_set<std::string>{"shared.txt"}));

    // An unchanged index is served from the cache.
    fixture.write("shared.txt", "resolved\n");
    // Editing the work tree file does not touch the index, so the conflict stands until `git add`
    // records the result.
    EXPECT_TRUE(r.reader.indexSnapshot()->isConflicted("shared.txt"));
    EXPECT_EQ(r.runner->runCount("lsFilesStaged"), 1);

    // Resolving by plain git, outside the engine, is seen without an invalidation.
    fixture.gitOK({"add", "--", "shared.txt"});
    EXPECT_FALSE(r.reader.indexSnapshot()->isConflicted("shared.txt"));
    // The repeated call must use the listing just made, so the count rises by one and not by two.
    EXPECT_FALSE(r.reader.indexSnapshot()->isConflicted("shared.txt"));
    EXPECT_EQ(r.runner->runCount("lsFilesStaged"), 2);
    EXPECT_TRUE(r.reader.workingTreeStatus().conflictedFiles().empty());
}

// git run in a terminal changes only the index file; each change must reach
// the cached listing and the one-path lookup, and an unchanged file must not
// be listed again.
TEST(WorkingTreeReaderGitTest, AnIndexChangedOutsideTheEngineIsListedAgain) {
    struct Case {
        const char* name;
        std::function<void(GitFixture&)> before;
        std::function<void(GitFixture&)> outside;
        const char* path;
        bool listedBefore;
    };
    const std::vector<Case> cases = {
        {"add to a repository without an index yet", [](GitFixture& f) { f.write("n.txt", "n\n"); },
         [](GitFixture& f) { f.gitOK({"add", "--", "n.txt"}); }, "n.txt", false},
        {"add beside a commit",
         [](GitFixture& f) {
             f.commitFile("a.txt", "a\n", "base");
             f.write("n.txt", "n\n");
         },
         [](GitFixture& f) { f.gitOK({"add", "--", "n.txt"}); }, "n.txt", false},
        {"rm --cached", [](GitFixture& f) { f.commitFile("a.txt", "a\n", "base"); },
         [](GitFixture& f) { f.gitOK({"rm", "-q", "--cached", "--", "a.txt"}); }, "a.txt", true},
        {"index removed", [](GitFixture& f) { f.commitFile("a.txt", "a\n", "base"); },
         [](GitFixture& f) { std::filesystem::remove(f.repo() / ".git" / "index"); }, "a.txt", true},
    };
    // In each case `outside` flips whether the path is listed, so every check after it expects the
    // opposite of listedBefore. Removing the index file fits this too, as git then lists an empty
    // index.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GitFixture fixture;
        c.before(fixture);
        Reader<SimpleGitRunner> r(fixture.repo(), std::make_shared<SimpleGitRunner>(fixture.repo()));
        EXPECT_EQ(r.reader.indexSnapshot()->contains(c.path), c.listedBefore);
        EXPECT_EQ(r.reader.indexContains(c.path), c.listedBefore);
        // The snapshot costs one run and the lookup is answered from it, even in the case where no
        // index file exists yet.
        EXPECT_EQ(r.runner->runCount("lsFilesStaged"), 1);

        c.outside(fixture);
        // Two further runs serve these four calls. With the cached listing out of date, the lookup
        // asks git but leaves no snapshot behind, so the next call lists the index again; the last
        // two calls are served from that listing.
        EXPECT_EQ(r.reader.indexContains(c.path), !c.listedBefore);
        EXPECT_EQ(r.reader.indexSnapshot()->contains(c.path), !c.listedBefore);
        EXPECT_EQ(r.reader.indexSnapshot()->contains(c.path), !c.listedBefore);
        EXPECT_EQ(r.reader.indexContains(c.path), !c.listedBefore);
        EXPECT_EQ(r.runner->runCount("lsFilesStaged"), 3);
    }
}

// A linked work tree's ".git" is a file naming its own index elsewhere.
TEST(WorkingTreeReaderGitTest, ALinkedWorkTreeWatchesItsOwnIndex) {
    GitFixture fixture;
    fixture.commitFile("a.txt", "a\n", "base");
    const std::filesystem::path linked = fixture.root() / "linked";
    fixture.gitOK({"worktree", "add", "-q", "-b", "side", linked.string()});
    // This is the premise of the test: with `.git` a file, ".git/index" below the linked tree
    // names nothing, and the index has to be found through that file.
    ASSERT_TRUE(std::filesystem::is_regular_file(linked / ".git"));
    Reader<SimpleGitRunner> r(linked, std::make_shared<SimpleGitRunner>(linked));
    EXPECT_FALSE(r.reader.indexSnapshot()->contains("n.txt"));

    // The main work tree's index changing says nothing about this one.
    fixture.write("m.txt", "m\n");
    fixture.gitOK({"add", "--", "m.txt"});
    EXPECT_FALSE(r.reader.indexSnapshot()->contains("m.txt"));
    // A fresh listing would lack m.txt as well; only the count shows that none was made.
    EXPECT_EQ(r.runner->runCount("lsFilesStaged"), 1);

    std::ofstream(linked / "n.txt") << "n\n";
    ASSERT_EQ(fixture.gitIn(linked, {"add", "--", "n.txt"}).exitCode, 0);
    EXPECT_TRUE(r.reader.indexSnapshot()->contains("n.txt"));
    EXPECT_EQ(r.runner->runCount("lsFilesStaged"), 2);
}

// Both readers share one runner and one cache, so this also shows that their entries do not get in
// each other's way, before the first commit and after it.
TEST(WorkingTreeReaderGitTest, ReadersWorkOverTheRealCommandRunner) {
    GitFixture fixture;
    auto runner = std::make_shared<CommandRunner>(fixture.repo());
    auto cache = std::make_shared<ObjectCache>();
    RefReader refs(runner, cache);
    WorkingTreeReader reader(fixture.repo(), runner, std::make_shared<WorkingTreeParser>(), cache,
                             std::make_shared<GitIndexReader>(runner));
    // No commit yet.
    EXPECT_TRUE(refs.getRefs().empty());
    EXPECT_EQ(refs.getHEAD(), std::nullopt);
    EXPECT_EQ(reader.indexSnapshot()->entryCount(), 0);

    const std::string head = fixture.commitFile("a.txt", "1\n", "first");
    fixture.write("a.txt", "2\n");
    // Stashing returns a.txt to its committed content. Afterwards the index holds a.txt alone, and
    // the untracked b.txt is the one file in the status.
    fixture.gitOK({"stash", "push", "-q", "-m", "note"});
    fixture.write("b.txt", "b\n");
    reader.invalidateIndexCache();
    // HEAD was already asked for before the commit, and only the index cache has been invalidated
    // since, so the earlier empty answer must not be served again.
    EXPECT_EQ(refs.getHEAD(), head);
    EXPECT_EQ(refs.getHEADBranch(), "main");
    ASSERT_EQ(refs.getStashes().size(), 1u);
    // git stores the text as "On main: note"; the reader gives back only the part the user wrote.
    EXPECT_EQ(refs.getStashes().front().message, "note");
    EXPECT_EQ(reader.indexSnapshot()->entryCount(), 1);
    EXPECT_EQ(reader.workingTreeStatus().files().size(), 1u);
}

}  // namespace working_tree_reader_tests
