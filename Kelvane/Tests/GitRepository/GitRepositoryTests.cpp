/*
 * Runs GitRepository against real git repositories built by a fixture and, where git's answer has
 * to be dictated, against a scripted runner that needs no folder. Tests that look at events
 * subscribe before they act, then drain the stream to see what was published. Workflow failures
 * are judged by three traces: the error's kind and text, the events, and whether head and refs
 * entries planted in the cache are still there. The remaining tests follow a folder to its git
 * directory, through a pointer file or a work tree kept elsewhere, and then stage and commit there
 * to show that the right repository was changed.
 */
#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/GitCommand/GitError.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/ScriptedGitRunner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unordered_set>
#include <thread>

namespace git_repository_tests {

using namespace kelvane;
using kelvane::testing::GitFixture;
using kelvane::testing::ScriptedGitRunner;

namespace fs = std::filesystem;

namespace {

// Drops trailing line breaks only, so "abc\r\n" becomes "abc" while trailing spaces stay. Git ends
// its output with a newline, which would spoil a whole-string comparison with a hash or a file
// name.
std::string trimmedLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Takes what is already queued and stops at the first empty answer, even if the stream is still
// open. The events are consumed, so a second call on the same stream reports only what was
// published since the first.
std::vector<std::string> eventNames(AsyncStream<GitEvent>& stream) {
    std::vector<std::string> names;
    while (auto event = stream.tryNext()) names.emplace_back(event->caseName());
    return names;
}

// An output stream does not create missing folders, so the parent is made first. Binary mode keeps
// "\n" as it is, and the temporary stream closes at the end of the statement, so git finds the
// full content when the function returns.
void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// The completion event is AllFilesStaged whatever the commands are, so a test that sees
// "allFilesStaged" knows the workflow ran to its end, not which commands it held.
GitWorkflow stageWorkflow(std::vector<GitCommand> commands, std::optional<std::string> name = std::nullopt) {
    return GitWorkflow{std::move(name), std::move(commands), GitEvent{GitEvent::AllFilesStaged{}}};
}

// Plants the two entries whose disappearance marks an invalidation. The strings are arbitrary: the
// tests only ask contains() afterwards.
void fillHeadAndRefs(ObjectCacheProtocol& cache) {
    cache.set(CacheKey::head(), std::string("cached head"));
    cache.set(CacheKey::refs(), std::string("cached refs"));
}

}  // namespace

TEST(GitRepositoryTest, FindsTheGitDirectoryBehindADotGitFileOrFallsBackToDotGit) {
    GitFixture fixture(false);
    const fs::path folder = fixture.root() / "work" / "tree";
    fs::create_directories(folder);
    const fs::path fallback = folder / ".git";

    // The text written to the .git file and the directory it must lead to. An expected value equal
    // to the fallback means the text was not accepted as a pointer.
    struct Case {
        const char* dotGit;
        fs::path expected;
    };
    // A relative pointer is resolved against the folder holding the .git file: from work/tree,
    // "../main/.git/worktrees/x" gives work/main/.git/worktrees/x. Letter case, surrounding
    // blanks, a CR, "./" and "//" make no difference. The first line that is not blank decides, so
    // a pointer further down is not looked for, and bytes that are not UTF-8 lead to the fallback.
    // The targets are not created, so the answer cannot depend on their existence.
    const std::vector<Case> cases{
        {"gitdir: ../main/.git/worktrees/x\n", fixture.root() / "work" / "main" / ".git" / "worktrees" / "x"},
        {"GITDIR:   ../main/./.git//worktrees/x  \r\n", fixture.root() / "work" / "main" / ".git" / "worktrees" / "x"},
        {"\n\n  gitdir: /elsewhere/modules/sub\n", "/elsewhere/modules/sub"},
        {"GitDir:/absolute\nsecond line is ignored\n", "/absolute"},
        {"this is not a pointer\ngitdir: /later/line\n", fallback},
        {"\n\n", fallback},
        {"", fallback},
        {"gitdir: /not/\xff\xfe/utf8\n", fallback},
    };
    for (const Case& c : cases) {
        // Truncation keeps a longer earlier case from leaving its tail behind a shorter one, and
        // the temporary stream is closed before gitDirectory() reads the file.
        std::ofstream(fallback, std::ios::binary | std::ios::trunc) << c.dotGit;
        EXPECT_EQ(GitRepository::gitDirectory(folder), c.expected) << c.dotGit;
    }

    // The pointer file has to go before a folder of the same name can be created below.
    fs::remove(fallback);
    EXPECT_EQ(GitRepository::gitDirectory(folder), fallback) << "no .git at all";
    fs::create_directory(fallback);
    EXPECT_EQ(GitRepository::gitDirectory(folder), fallback) << "a .git folder";
}

// Staging through a workflow and committing, watched by two subscribers that
// each check the repository at the moment an event reaches them.
TEST(GitRepositoryTest, EndToEndWorkflowAndCommitReachEverySubscriberAfterTheChange) {
    GitFixture fixture;
    fixture.commitFile("README", "hello\n", "initial");
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());

    // Both subscriptions come before the first change, so each watcher can expect the complete
    // sequence of two events.
    auto first = repo.events();
    auto second = repo.events();

    struct Seen {
        std::vector<std::string> names;
        std::string stagedWhenStagedEvent;
        std::string headWhenCommitted;
        std::string committedHash;
    };
    // Starts a thread that reads until it has seen a commit. The stream and the record are
    // captured by reference, so both must outlive the thread. Without a Committed event the thread
    // ends only when next() returns nothing, and the joins below would wait for that.
    auto watch = [&fixture](AsyncStream<GitEvent>& stream, Seen& seen) {
        return std::thread([&fixture, &stream, &seen] {
            while (auto event = stream.next()) {
                seen.names.emplace_back(event->caseName());
                if (event->is<GitEvent::AllFilesStaged>()) {
                    // Still true after the commit that may already follow.
                    seen.stagedWhenStagedEvent = trimmedLine(fixture.gitOK({"ls-files", "--", "feature.txt"}));
                } else if (const auto* committed = event->as<GitEvent::Committed>()) {
                    // HEAD is read on arrival of the event, not at the end of the test. That it
                    // equals the final hash shows the commit was in place before the subscriber
                    // was told.
                    seen.headWhenCommitted = trimmedLine(fixture.gitOK({"rev-parse", "HEAD"}));
                    seen.committedHash = committed->hash;
                    return;
                }
            }
        });
    };
    Seen seenFirst, seenSecond;
    std::thread watchFirst = watch(first, seenFirst);
    std::thread watchSecond = watch(second, seenSecond);

    fixture.write("feature.txt", "new\n");
    // ls-files prints index entries only, so empty output proves that the file, although already
    // written, is not staged before the workflow runs.
    ASSERT_EQ(fixture.gitOK({"ls-files", "--", "feature.txt"}), "");
    repo.executeWorkflow(stageWorkflow({GitCommand::Add{"feature.txt"}}, "Stage"));
    repo.commit("Add feature");
    // The watcher threads fill the records without a lock, so they may be read only after both
    // joins.
    watchFirst.join();
    watchSecond.join();

    const std::string head = fixture.head();
    for (const Seen* seen : {&seenFirst, &seenSecond}) {
        EXPECT_EQ(seen->names, (std::vector<std::string>{"allFilesStaged", "committed"}));
        EXPECT_EQ(seen->stagedWhenStagedEvent, "feature.txt");
        EXPECT_EQ(seen->committedHash, head);
        EXPECT_EQ(seen->headWhenCommitted, head);
    }
    EXPECT_EQ(repo.getHEAD(), head);
    EXPECT_EQ(trimmedLine(fixture.gitOK({"log", "-1", "--format=%s"})), "Add feature");
}

TEST(GitRepositoryTest, AFailingWorkflowStopsAtTheFailingCommandKeepsEarlierEffectsAndPublishesNothing) {
    GitFixture fixture;
    fixture.commitFile("README", "hello\n", "initial");
    fixture.write("a.txt", "a\n");
    fixture.write("b.txt", "b\n");
    auto cache = std::make_shared<ObjectCache>();
    GitRepository repo(fixture.repo(), cache);
    auto events = repo.events();
    // Filled after the repository is built and right before the workflow, so that a missing entry
    // afterwards can be put down to the workflow.
    fillHeadAndRefs(*cache);

    try {
        // The first command succeeds, the second names a branch that does not exist, and the third
        // would stage b.txt. An index holding a.txt alone therefore shows both that the workflow
        // stopped and that it did not roll back.
        repo.executeWorkflow(stageWorkflow(
            {GitCommand::Add{"a.txt"}, GitCommand::Checkout{"no-such-branch", false}, GitCommand::Add{"b.txt"}}));
        FAIL() << "expected workflowFailed";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::workflowFailed);
        // Looks for a part of git's own message, so that the text around it is free to vary.
        EXPECT_NE(std::string(error.what()).find("invalid reference: no-such-branch"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(fixture.gitOK({"diff", "--cached", "--name-only"}), "a.txt\n") << "first kept, third never run";
    EXPECT_TRUE(eventNames(events).empty());
    // The entries are dropped although the workflow failed, because a command before the failing
    // one may already have changed the repository, as staging a.txt did here.
    EXPECT_FALSE(cache->contains(CacheKey::head()));
    EXPECT_FALSE(cache->contains(CacheKey::refs()));
}

TEST(GitRepositoryTest, WorkflowErrorsAndTheEmptyWorkflow) {
    // One scripted git result with the error it must become. An empty value leaves error.value()
    // unchecked, as in the conflict and local changes rows.
    struct Case {
        const char* label;
        CommandResult result;
        std::optional<std::string> name;
        GitError::Case expected;
        std::string value;
        std::string gitMessage;
    };
    // The name is the workflow's (or the failing git command's), never
    // git's message, which goes under it.
    const std::vector<Case> cases{
        {"silent, unnamed", CommandResult("", " \n", 1), std::nullopt, GitError::Case::workflowFailed, "git add",
         "Git exited with status 1."},
        {"silent, named", CommandResult("out is not used", "", 128), "Switch branch", GitError::Case::workflowFailed,
         "Switch branch", "out is not used"},
        {"message", CommandResult("", "\n  fatal: it broke \n", 1), "Named", GitError::Case::workflowFailed,
         "Named", "fatal: it broke"},
        {"conflict", CommandResult("CONFLICT (content): Merge conflict in a.txt\n", "", 1), "Named",
         GitError::Case::conflictDetected, "", "CONFLICT (content): Merge conflict in a.txt"},
        {"refused over local changes",
         CommandResult("", "error: Your local changes to the following files would be overwritten by checkout:\n"
                           "\tconflict.txt\nAborting\n", 1),
         std::nullopt, GitError::Case::localChangesWouldBeOverwritten, "",
         "error: Your local changes to the following files would be overwritten by checkout:\n\tconflict.txt\n"
         "Aborting"},
    };
    for (const Case& c : cases) {
        auto runner = std::make_shared<ScriptedGitRunner>();
        runner->respond("add", c.result);
        auto cache = std::make_shared<ObjectCache>();
        // The same runner is passed for both runner parameters, so runCount() covers whichever of
        // them a command goes through. The path need not exist, since the scripted runner answers
        // in git's place.
        GitRepository repo("/nonexistent", cache, runner, runner);
        auto events = repo.events();
        fillHeadAndRefs(*cache);
        try {
            repo.executeWorkflow(stageWorkflow({GitCommand::Add{"a"}, GitCommand::Add{"b"}}, c.name));
            ADD_FAILURE() << c.label << ": nothing thrown";
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), c.expected) << c.label;
            if (!c.value.empty()) {
                EXPECT_EQ(error.value(), c.value) << c.label;
            }
            EXPECT_EQ(error.gitMessage(), c.gitMessage) << c.label;
        }
        // Both commands are "add", which the script would answer alike, so a count of one shows
        // that the second was not attempted.
        EXPECT_EQ(runner->runCount(), 1) << c.label;
        EXPECT_TRUE(eventNames(events).empty()) << c.label;
        EXPECT_FALSE(cache->contains(CacheKey::head())) << c.label;
    }

    // The runner's own failure ends the workflow at once, with nothing dropped.
    auto runner = std::make_shared<ScriptedGitRunner>();
    // Here the runner throws instead of returning a result with an exit status, the way a git that
    // cannot be started shows itself.
    runner->fail("add", std::make_exception_ptr(GitError::gitNotFound()));
    auto cache = std::make_shared<ObjectCache>();
    GitRepository repo("/nonexistent", cache, runner, runner);
    auto events = repo.events();
    fillHeadAndRefs(*cache);
    try {
        repo.executeWorkflow(stageWorkflow({GitCommand::Add{"a"}}));
        ADD_FAILURE() << "nothing thrown";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::gitNotFound);
    }
    // Unlike after a non-zero exit, the cached entries stay: git did not run, so nothing in the
    // repository can have changed.
    EXPECT_TRUE(cache->contains(CacheKey::head()));
    EXPECT_TRUE(eventNames(events).empty());

    // No commands: the completion event at once, after the invalidations.
    repo.executeWorkflow(GitWorkflow{std::nullopt, {}, GitEvent{GitEvent::StashApplied{}}});
    EXPECT_EQ(eventNames(events), std::vector<std::string>{"stashApplied"});
    EXPECT_FALSE(cache->contains(CacheKey::head()));
    EXPECT_FALSE(cache->contains(CacheKey::refs()));
    // Still the one attempt from the failing workflow, which shows that the empty one did not
    // start git.
    EXPECT_EQ(runner->runCount(), 1);
}

// The objects share the folder on disk but neither cache nor events. The second one commits what
// the first one staged, yet each event reaches only subscribers of the object that carried out the
// action.
TEST(GitRepositoryTest, TwoObjectsForOneFolderHaveTheirOwnEventStreams) {
    GitFixture fixture;
    fixture.commitFile("README", "hello\n", "initial");
    GitRepository one(fixture.repo(), std::make_shared<ObjectCache>());
    GitRepository two(fixture.repo(), std::make_shared<ObjectCache>());
    auto eventsOne = one.events();
    auto eventsTwo = two.events();
    fixture.write("README", "changed\n");
    one.executeWorkflow(stageWorkflow({GitCommand::Add{"README"}}));
    EXPECT_EQ(eventNames(eventsOne), std::vector<std::string>{"allFilesStaged"});
    EXPECT_TRUE(eventNames(eventsTwo).empty());
    two.commit("from the second object");
    EXPECT_TRUE(eventNames(eventsOne).empty());
    EXPECT_EQ(eventNames(eventsTwo), std::vector<std::string>{"committed"});
}

// A stream may outlive its repository: it stays open and quiet until dropped.
TEST(GitRepositoryTest, AnEventStreamOutlivesItsRepository) {
    // Declared outside the block so that it survives the repository, and optional because there is
    // no stream to hold until the repository exists.
    std::optional<AsyncStream<GitEvent>> events;
    {
        auto runner = std::make_shared<ScriptedGitRunner>();
        GitRepository repo("/nonexistent", std::make_shared<ObjectCache>(), runner, runner);
        events.emplace(repo.events());
    }
    // An empty tryNext() alone does not tell a quiet stream from a finished one, so isFinished()
    // is asked as well, before and after cancel().
    EXPECT_FALSE(events->tryNext().has_value());
    EXPECT_FALSE(events->isFinished());
    events->cancel();
    EXPECT_TRUE(events->isFinished());
}

TEST(GitRepositoryTest, ALinkedWorktreeOpensThroughItsDotGitFile) {
    GitFixture fixture;
    const std::string mainHead = fixture.commitFile("README", "hello\n", "initial");
    const fs::path worktree = fixture.root() / "linked";
    // In a linked worktree .git is a file that points into the main repository's .git/worktrees,
    // under an entry that git names after the folder, here "linked".
    fixture.gitOK({"worktree", "add", "-q", "-b", "feature", worktree.string()});

    GitRepository repo(worktree, std::make_shared<ObjectCache>());
    EXPECT_EQ(repo.gitURL(), fixture.repo() / ".git" / "worktrees" / "linked");
    EXPECT_TRUE(fs::is_directory(repo.gitURL()));
    EXPECT_EQ(repo.getHEADBranch(), "feature");

    writeFile(worktree / "only-here.txt", "x\n");
    WorkingTreeStatus status = repo.getWorkingTreeStatus();
    ASSERT_EQ(status.files().size(), 1u);
    EXPECT_EQ(status.files()[0].first, "only-here.txt");

    auto events = repo.events();
    repo.executeWorkflow(stageWorkflow({GitCommand::Add{"only-here.txt"}}));
    repo.commit("in the linked worktree");
    // Declarators in one declaration are initialised from left to right, so staged takes the first
    // event and committed the second.
    std::optional<GitEvent> staged = events.tryNext(), committed = events.tryNext();
    ASSERT_TRUE(staged && staged->is<GitEvent::AllFilesStaged>());
    ASSERT_TRUE(committed && committed->is<GitEvent::Committed>());
    // A linked worktree has its own HEAD, so the new commit is looked up from inside that folder;
    // fixture.head() further down answers for the main one.
    const std::string linkedHead = trimmedLine(fixture.gitIn(worktree, {"rev-parse", "HEAD"}).out);
    EXPECT_EQ(committed->as<GitEvent::Committed>()->hash, linkedHead);
    EXPECT_NE(linkedHead, mainHead);
    EXPECT_EQ(fixture.head(), mainHead) << "the main working tree's branch is untouched";
    EXPECT_TRUE(repo.getWorkingTreeStatus().files().empty());
}

TEST(GitRepositoryTest, ASubmoduleOpensThroughItsDotGitFile) {
    GitFixture fixture;
    fixture.commitFile("README", "hello\n", "initial");
    // The library is a separate repository beside the main one, built by hand so that the
    // submodule has a local source to be cloned from.
    const fs::path upstream = fixture.root() / "library";
    fs::create_directories(upstream);
    fixture.gitIn(upstream, {"init", "-q"});
    writeFile(upstream / "lib.txt", "lib\n");
    fixture.gitIn(upstream, {"add", "lib.txt"});
    fixture.gitIn(upstream, {"commit", "-q", "-m", "library"});
    // Git by default refuses to clone a submodule over the file transport, so the permission is
    // given for this one command.
    fixture.gitOK({"-c", "protocol.file.allow=always", "submodule", "add", "-q", upstream.string(), "vendor/lib"});

    const fs::path folder = fixture.repo() / "vendor" / "lib";
    // A precondition of the test: had the submodule kept a real .git folder, opening it would not
    // go through the pointer file at all.
    ASSERT_TRUE(fs::is_regular_file(folder / ".git"));
    GitRepository repo(folder, std::make_shared<ObjectCache>());
    // Git keeps a submodule's repository under .git/modules by the submodule's name, which
    // defaults to its path, here vendor/lib.
    EXPECT_EQ(repo.gitURL(), fixture.repo() / ".git" / "modules" / "vendor" / "lib");
    EXPECT_TRUE(fs::is_regular_file(repo.gitURL() / "HEAD"));

    writeFile(folder / "lib.txt", "changed\n");
    ASSERT_EQ(repo.getWorkingTreeStatus().files().size(), 1u);
    auto events = repo.events();
    repo.executeWorkflow(stageWorkflow({GitCommand::Add{"lib.txt"}}));
    repo.commit("inside the submodule");
    // The first event belongs to the staging and is discarded; it has to be taken off the stream
    // before the commit can be read.
    ASSERT_TRUE(events.tryNext().has_value());
    std::optional<GitEvent> committed = events.tryNext();
    ASSERT_TRUE(committed && committed->is<GitEvent::Committed>());
    EXPECT_EQ(committed->as<GitEvent::Committed>()->hash, trimmedLine(fixture.gitIn(folder, {"rev-parse", "HEAD"}).out));
    EXPECT_EQ(repo.getCommit("HEAD")->title, "inside the submodule");
}


// Where git runs for a folder: the top it names, with the git folder only
// where git run in that top would not find the same repository (a
// core.worktree elsewhere, even over a folder holding a repository of its own).
TEST(GitRepositoryTest, LocateNamesTheGitFolderOnlyWhereTheTopDoesNotLeadToIt) {
    GitFixture fixture;
    fixture.commitFile("src/a.txt", "a\n", "initial");
    const fs::path root = fixture.root();
    fixture.gitOK({"worktree", "add", "-q", "-b", "side", (root / "linked").string()});
    fixture.gitIn(root, {"clone", "-q", "--bare", fixture.repo().string(), "bare.git"});
    fs::create_directories(root / "plain");
    fixture.cloneWithWorkTreeElsewhere("moved", "moved-tree");
    // This folder gets a repository of its own before it also serves as the work tree of "over".
    // Git run there would find that inner repository, so locate() has to name the other git folder
    // explicitly.
    fs::create_directories(root / "over-tree");
    fixture.gitIn(root / "over-tree", {"init", "-q"});
    fixture.cloneWithWorkTreeElsewhere("over", "over-tree");

    // Compares file identity, not spelling, so a root reached through a symbolic link still
    // matches. The overload with an error code gives false for a missing path where the other one
    // would throw.
    const auto same = [](const fs::path& a, const fs::path& b) {
        std::error_code error;
        return fs::equivalent(a, b, error);
    };
    // An absent gitDirectory means that git run in workTree finds the repository by itself. The
    // workspace is the folder a user would recognise as the repository: for "src" it is the top,
    // but for "moved" it is "moved" itself, not "moved-tree".
    const struct {
        fs::path folder;
        fs::path workTree;
        std::optional<fs::path> gitDirectory;
        fs::path workspace;
    } cases[] = {
        {fixture.repo(), fixture.repo(), std::nullopt, fixture.repo()},
        {fixture.repo() / "src", fixture.repo(), std::nullopt, fixture.repo()},
        {root / "linked", root / "linked", std::nullopt, root / "linked"},
        {root / "moved", root / "moved-tree", root / "moved" / ".git", root / "moved"},
        {root / "over", root / "over-tree", root / "over" / ".git", root / "over"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.string());
        const RepositoryLocation location = GitRepository::locate(c.folder);
        EXPECT_TRUE(same(location.workTree, c.workTree)) << location.workTree;
        // An assertion, not an expectation, because the block below dereferences both optionals.
        ASSERT_EQ(location.gitDirectory.has_value(), c.gitDirectory.has_value());
        if (c.gitDirectory) {
            EXPECT_TRUE(same(*location.gitDirectory, *c.gitDirectory)) << *location.gitDirectory;
        }
        EXPECT_TRUE(same(GitRepository::workspaceFolder(c.folder), c.workspace));
    }

    // Folders with no usable work tree, each refused with its own kind. The "plain" row also
    // relies on no parent of the fixture root being a repository, as git searches upwards.
    const struct {
        fs::path folder;
        GitError::Case refusal;
    } refused[] = {
        {root / "bare.git", GitError::Case::bareRepository},
        {fixture.repo() / ".git", GitError::Case::insideGitFolder},
        {root / "plain", GitError::Case::notARepository},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.folder.string());
        try {
            GitRepository::locate(c.folder);
            ADD_FAILURE() << "located";
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), c.refusal);
        }
    }
}

// Opened with its git folder, a repository whose work tree holds a
// repository of its own reads, stages, commits and tells a stopped merge
// from its own git folder, never from the other one.
TEST(GitRepositoryTest, ARepositoryOpenedWithItsGitFolderWorksInTheWorkTreeElsewhere) {
    GitFixture fixture;
    fixture.commitFile("a.txt", "one\n", "initial");
    // The branch is made before a.txt changes on main, so the two lines of history part at "one".
    // That is what lets the merge at the end of the test conflict.
    fixture.gitOK({"branch", "side"});
    fixture.commitFile("a.txt", "main\n", "on main");
    const fs::path workTree = fixture.root() / "tree";
    fs::create_directories(workTree);
    fixture.gitIn(workTree, {"init", "-q"});
    const fs::path chosen = fixture.cloneWithWorkTreeElsewhere("moved", "tree");
    // A clone has the other branch only as origin/side, so a local one is created, without
    // checking it out.
    fixture.gitIn(chosen, {"branch", "side", "origin/side"});
    const RepositoryLocation location = GitRepository::locate(chosen);
    ASSERT_TRUE(location.gitDirectory);

    GitRepository repo(location, std::make_shared<ObjectCache>());
    EXPECT_EQ(repo.gitURL(), *location.gitDirectory);
    // Has no result to compare: an exception from it would fail the test.
    repo.requireWorkTreeTop();
    // Tells the two repositories apart: the inner one has no commits, so read through it a.txt
    // would show up as untracked.
    EXPECT_TRUE(repo.getWorkingTreeStatus().files().empty());
    writeFile(workTree / "b.txt", "b\n");
    ASSERT_EQ(repo.getWorkingTreeStatus().files().size(), 1u);
    repo.stageFile("b.txt");
    // An index written by git outside the engine is read again.
    writeFile(workTree / "c.txt", "c\n");
    fixture.gitIn(chosen, {"add", "c.txt"});
    const WorkingTreeStatus status = repo.getWorkingTreeStatus();
    // Exactly b.txt, staged through the engine, and c.txt, staged by git directly; both must be
    // seen in the same index.
    ASSERT_EQ(status.files().size(), 2u);
    for (std::size_t i = 0; i < status.files().size(); ++i) {
        EXPECT_TRUE(status.files()[i].second.isStaged()) << status.files()[i].first;
    }
    repo.commit("two files");
    EXPECT_EQ(repo.getCommit("HEAD")->title, "two files");
    EXPECT_EQ(fixture.gitIn(chosen, {"show", "HEAD:b.txt"}).out, "b\n");
    EXPECT_EQ(fixture.gitIn(workTree, {"rev-parse", "--verify", "-q", "HEAD"}).exitCode, 1)
        << "the work tree's own repository has no commit";

    // Checking out side brings a.txt back to "one" before it is rewritten. The merge then finds
    // "side" against "main" over the base "one" and has to stop.
    fixture.gitIn(chosen, {"checkout", "-q", "side"});
    writeFile(workTree / "a.txt", "side\n");
    fixture.gitIn(chosen, {"commit", "-qam", "on side"});
    EXPECT_NE(fixture.gitIn(chosen, {"merge", "-q", "main"}).exitCode, 0);
    EXPECT_EQ(repo.conflictOperation(), ConflictOperation::merge);
    EXPECT_EQ(repo.getConflictedFiles(), std::unordered_set<std::string>{"a.txt"});
}

}  // namespace git_repository_tests
