/*
 * Drives the stash actions of GitRepository with real git in fixture repositories, and in one test
 * with scripted answers. Tests usually set up a tree, take an event stream, run one action and
 * then compare the returned hash or thrown GitError with the events, the file contents and what
 * plain git reports. The stream has to be taken after the setup steps, because events from earlier
 * pushes would otherwise show up in the drained list. Several tests read the stash list or fill
 * the ObjectCache before acting, so that an entry wrongly left in the cache makes a later check
 * fail.
 */
#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/ScriptedGitRunner.h"
#include "Support/SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace git_repository_stash_tests {

using namespace kelvane;
using namespace kelvane::testing;

namespace {

// "a" and "b" committed, then "a" and "b" edited and "u" untracked.
void makeDirtyTree(GitFixture& fixture) {
    fixture.write("a", "a\n");
    fixture.write("b", "b\n");
    // Staging just these two is what leaves "u", written after the commit, untracked.
    fixture.gitOK({"add", "a", "b"});
    fixture.gitOK({"commit", "-q", "-m", "a and b"});
    fixture.write("a", "a edited\n");
    fixture.write("b", "b edited\n");
    fixture.write("u", "untracked\n");
}

// Returns git's output untrimmed: a clean tree gives "", and each entry ends in a newline. The
// first column is the index and the second the work tree, so " M b" is an edit that was not
// staged. With -uall, files inside untracked folders are listed one by one.
std::string statusOf(const GitFixture& fixture) {
    return fixture.gitOK({"status", "--porcelain=v1", "-uall"});
}

}  // namespace

TEST(GitRepositoryStashTest, PushStashesTheWholeTreeOrTheNamedFiles) {
    struct Case {
        std::string label;
        std::function<std::optional<std::string>(GitRepository&)> push;
        std::string statusAfter;
    };
    const std::vector<Case> cases{
        {"whole tree", [](GitRepository& r) { return r.stashPush(std::string("all")); }, ""},
        {"one file", [](GitRepository& r) { return r.stashFile("a", std::nullopt); }, " M b\n?? u\n"},
        {"untracked file", [](GitRepository& r) { return r.stashFile("u", std::string("u")); }, " M a\n M b\n"},
        {"several files", [](GitRepository& r) { return r.stashFiles({"a", "u"}, std::string("two")); }, " M b\n"},
    };
    for (const auto& c : cases) {
        GitFixture fixture;
        makeDirtyTree(fixture);
        GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
        // This read also puts the empty list in the cache. A push that left it there would make
        // the read after it return 0 entries instead of 1.
        EXPECT_TRUE(repo.getStashes().empty()) << c.label;
        auto stream = repo.events();

        const auto hash = c.push(repo);
        // A fatal check, since the hash is dereferenced below.
        ASSERT_TRUE(hash) << c.label;
        const auto stashes = repo.getStashes();
        ASSERT_EQ(stashes.size(), 1u) << c.label << ": the cached empty list was dropped";
        EXPECT_EQ(*hash, stashes[0].hash) << c.label;
        const auto events = drainEvents(stream);
        ASSERT_EQ(eventNames(events), std::vector<std::string>{"stashed"}) << c.label;
        // The returned value, the list entry and the event must agree on one hash, because later
        // actions use that hash to name the stash.
        EXPECT_EQ(events[0].as<GitEvent::Stashed>()->id, *hash) << c.label;
        EXPECT_EQ(statusOf(fixture), c.statusAfter) << c.label;
    }
}

TEST(GitRepositoryStashTest, AStashUnderAnotherGitsIndexLockNamesTheLock) {
    // git's stash fails on a held lock without a word; a merge that stashes
    // first only says the stash failed.
    struct Case {
        std::string label;
        std::function<void(GitRepository&)> action;
        // The kind depends on the action the user asked for: the merge reports its own failure
        // even though its stash was what failed, while the cherry-pick passes on the stash
        // failure.
        GitError::Case failure;
    };
    const std::vector<Case> cases{
        {"stash", [](GitRepository& r) { r.stashPush(std::nullopt); }, GitError::Case::stashFailed},
        {"stash a file", [](GitRepository& r) { r.stashFile("a", std::nullopt); }, GitError::Case::stashFailed},
        {"merge", [](GitRepository& r) { r.merge("feature", true); }, GitError::Case::mergeFailed},
        {"cherry-pick", [](GitRepository& r) { r.cherryPick("feature"); }, GitError::Case::stashFailed},
    };
    for (const auto& c : cases) {
        GitFixture fixture;
        makeDirtyTree(fixture);
        // Parks the edits so that "feature" gets its commit "g" from a clean tree. The pop further
        // down brings them back on main, which gives the merge and the cherry-pick something to
        // stash.
        fixture.gitOK({"stash", "-q"});
        fixture.gitOK({"checkout", "-q", "-b", "feature"});
        fixture.commitFile("g", "g\n", "g");
        fixture.gitOK({"checkout", "-q", "main"});
        fixture.gitOK({"stash", "pop", "-q"});
        // Git creates this file exclusively before it rewrites the index, so its mere existence
        // blocks a stash. It has to come after the setup, whose own add, commit and checkout need
        // the same lock.
        const std::filesystem::path lock = fixture.repo() / ".git" / "index.lock";
        { std::ofstream(lock) << ""; }
        GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());

        const auto error = caughtGitError([&] { c.action(repo); });
        ASSERT_TRUE(error) << c.label;
        EXPECT_EQ(error->kind(), c.failure) << c.label;
        const std::string shown = error->what();
        // The message must carry the full path of the lock, so that the user can tell which file
        // is in the way.
        EXPECT_NE(shown.find("Another git process holds the index: '" + lock.string() + "' exists."),
                  std::string::npos)
            << c.label << ": " << shown;
        // The generic text about an exit status would hide the cause, so it must not appear beside
        // the lock message.
        EXPECT_EQ(shown.find("exited with status"), std::string::npos) << c.label << ": " << shown;
        std::filesystem::remove(lock);
        // The same three entries that makeDirtyTree leaves: the failed action neither reverted,
        // staged nor removed a file.
        EXPECT_EQ(statusOf(fixture), " M a\n M b\n?? u\n") << c.label << ": nothing was lost";
    }
}

TEST(GitRepositoryStashTest, NothingToStashIsAnErrorThoughGitSucceeds) {
    GitFixture fixture;
    fixture.commitFile("a", "a\n", "a");
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
    auto stream = repo.events();

    // On a clean tree git prints a notice and exits with 0, so the error cannot come from the exit
    // status alone.
    const auto error = caughtGitError([&] { repo.stashPush(std::nullopt); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), GitError::Case::nothingToStash);
    EXPECT_TRUE(drainEventNames(stream).empty());

    // An empty path list is a quiet no-op, unlike the push of a clean tree above: no hash, no
    // error and no event.
    EXPECT_EQ(repo.stashFiles({}, std::nullopt), std::nullopt);
    // Forty times "a" names no stash here, yet the call does not throw, so the empty list must be
    // settled before the stash is looked up.
    repo.stashRestoreFiles(std::string(40, 'a'), {});
    EXPECT_TRUE(drainEventNames(stream).empty());

    // An untracked repository inside the work tree is listed as its folder;
    // git stashes none of it, though it records an empty stash.
    fixture.gitIn(fixture.repo(), {"init", "-q", "nested"});
    // The nested repository gets a commit of its own, so it has a HEAD and is not just an empty
    // folder to the outer one.
    fixture.gitIn(fixture.repo() / "nested", {"commit", "-q", "--allow-empty", "-m", "own"});
    const std::function<void()> pushes[] = {
        [&] { repo.stashFile("nested/", std::nullopt); },
        [&] { repo.stashFiles({"nested/"}, std::string("m")); },
    };
    for (const auto& push : pushes) {
        const auto nested = caughtGitError(push);
        ASSERT_TRUE(nested);
        EXPECT_EQ(nested->kind(), GitError::Case::nothingToStash);
    }
    // Git did record an entry for each of the two pushes, so an empty list means the failed push
    // also took its entry away again.
    EXPECT_TRUE(repo.getStashes().empty());
    EXPECT_TRUE(drainEventNames(stream).empty());
    EXPECT_EQ(statusOf(fixture), "?? nested/\n");
}

TEST(GitRepositoryStashTest, EmptyPathListsRunNoGitAndApplyChecksTheListOnce) {
    const std::string stash(40, 'b');
    auto runner = std::make_shared<ScriptedGitRunner>();
    // The path does not exist and both runner arguments are the same object, so whatever the
    // repository runs is answered by the script and counted in one place.
    GitRepository repo("/nonexistent", std::make_shared<ObjectCache>(), runner, runner);
    EXPECT_EQ(repo.stashFiles({}, std::string("m")), std::nullopt);
    repo.stashRestoreFiles(stash, {});
    EXPECT_EQ(runner->runCount(), 0);

    // Apply reads the list once, past the cache, to see that the commit is
    // still a stash, then names that commit to git.
    const std::string nul(1, '\0');
    // One record with NUL between position, commit, time and subject. The string for NUL is built
    // with a length because a plain "\0" literal would convert to an empty string.
    runner->respond("stashList", CommandResult("stash@{2}" + nul + stash + nul + "1700000000" + nul + "On main: m\n", "", 0));
    runner->respond("stashApply", CommandResult("", "", 0));
    // Fills the cache with the list, so that the next call could be tempted to reuse it.
    repo.getStashes();
    repo.stashApply(stash);
    // One read comes from getStashes and one from stashApply; a count of 1 would mean that apply
    // trusted the cached list.
    EXPECT_EQ(runner->runCount("stashList"), 2);
    // Two list reads and one apply make 3, which also leaves no room for a second check inside
    // stashApply.
    EXPECT_EQ(runner->runCount(), 3);
}

TEST(GitRepositoryStashTest, PopApplyAndDropReportTheirEntries) {
    GitFixture fixture;
    makeDirtyTree(fixture);
    auto cache = std::make_shared<ObjectCache>();
    GitRepository repo(fixture.repo(), cache);
    // Takes "a" alone, so the push after it holds "b" and "u". The two stashes share no file and
    // can be told apart by what comes back.
    const auto older = repo.stashFile("a", std::string("older"));
    const auto newer = repo.stashPush(std::string("newer"));
    ASSERT_TRUE(older && newer);
    const StaleCacheEntries stale{fixture.repo()};
    auto stream = repo.events();

    stale.fill(*cache);
    // The older stash sits at position 1, behind the newer one, so applying the top entry by
    // mistake would leave "a" unedited.
    repo.stashApply(*older);
    EXPECT_EQ(drainEventNames(stream), std::vector<std::string>{"stashApplied"});
    EXPECT_EQ(fixture.read("a"), "a edited\n");
    EXPECT_EQ(repo.getStashes().size(), 2u);
    // Applying changes the work tree and may change the index, so of the planted entries just
    // "commit" may outlive it: a commit's content does not change with the tree.
    EXPECT_EQ(stale.remaining(*cache), std::vector<std::string>{"commit"});
    // Puts "a" back to its committed text, so the pop further down starts without the applied
    // edit.
    fixture.gitOK({"checkout", "-q", "--", "a"});

    // The apply emptied most of the cache, so it is filled again to measure the drop on its own.
    stale.fill(*cache);
    repo.stashDrop(*older);
    auto events = drainEvents(stream);
    ASSERT_EQ(eventNames(events), std::vector<std::string>{"stashDropped"});
    EXPECT_EQ(events[0].as<GitEvent::StashDropped>()->id, *older);
    EXPECT_EQ(stale.remaining(*cache), (std::vector<std::string>{"head", "refs", "commit", "index"}))
        << "a drop changes nothing but the list";

    // The drop removed the older entry and the newer one is popped by hash, which leaves the list
    // empty.
    repo.stashPop(*newer);
    events = drainEvents(stream);
    ASSERT_EQ(eventNames(events), std::vector<std::string>{"stashPopped"});
    EXPECT_EQ(events[0].as<GitEvent::StashPopped>()->id, *newer);
    EXPECT_TRUE(repo.getStashes().empty());
    EXPECT_EQ(fixture.read("b"), "b edited\n");
    EXPECT_EQ(fixture.read("u"), "untracked\n");

    // Both hashes were valid earlier in this test. Using them again must report the stash as gone
    // instead of falling back on a position.
    for (const auto& [label, body] : std::vector<std::pair<std::string, std::function<void()>>>{
             {"pop", [&] { repo.stashPop(*newer); }}, {"drop", [&] { repo.stashDrop(*older); }}}) {
        const auto error = caughtGitError(body);
        ASSERT_TRUE(error) << label;
        EXPECT_EQ(error->kind(), GitError::Case::stashGone) << label;
    }
}

// Every action names the stash the user chose by its commit: a stash pushed in
// a terminal after the list was read shifts positions but never the target,
// and a stash dropped there is reported and nothing changes.
TEST(GitRepositoryStashTest, ActionsReachTheChosenStashWhateverATerminalPushedOrDropped) {
    struct Case {
        std::string label;
        std::function<void(GitRepository&, const std::string&)> act;
        // Expected text of "f" when the chosen stash still exists. "base\n" for the drop shows
        // that dropping does not write to the tree.
        std::string fileAfter;
        bool chosenStays;
    };
    const std::vector<Case> cases{
        {"pop", [](GitRepository& r, const std::string& s) { r.stashPop(s); }, "chosen\n", false},
        {"apply", [](GitRepository& r, const std::string& s) { r.stashApply(s); }, "chosen\n", true},
        {"drop", [](GitRepository& r, const std::string& s) { r.stashDrop(s); }, "base\n", false},
        {"restore file", [](GitRepository& r, const std::string& s) { r.stashRestoreFile(s, "f"); }, "chosen\n", true},
        {"restore files",
         [](GitRepository& r, const std::string& s) { r.stashRestoreFiles(s, {"f", "u"}); }, "chosen\n", true},
    };
    // One commit hash per line, newest first, read through plain git so that the repository's
    // cache has no part in it.
    const auto hashes = [](GitFixture& fixture) { return fixture.gitOK({"stash", "list", "--format=%H"}); };
    for (const auto& c : cases) {
        for (const bool droppedInTerminal : {false, true}) {
            const std::string label = c.label + (droppedInTerminal ? " of a dropped stash" : "");
            GitFixture fixture;
            fixture.commitFile("f", "base\n", "base");
            fixture.write("f", "chosen\n");
            fixture.write("u", "chosen untracked\n");
            GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
            const auto chosen = repo.stashPush(std::string("chosen"));
            ASSERT_TRUE(chosen) << label;
            // Caches a list where the chosen stash is at position 0. After the terminal's push
            // that position belongs to the newer stash, so an action working by position would
            // write "newer\n" or drop the wrong entry.
            ASSERT_EQ(repo.getStashes().size(), 1u) << label;

            // The terminal, after the window read its list.
            fixture.write("f", "newer\n");
            fixture.write("u", "newer untracked\n");
            // Including the untracked "u" leaves the tree clean, so restoring the chosen files
            // meets nothing in the way.
            fixture.gitOK({"stash", "push", "--include-untracked", "-m", "newer"});
            // Keeps the trailing newline of git's output, which the expected list further down
            // relies on.
            const std::string newer = fixture.gitOK({"rev-parse", "stash@{0}"});
            // The newer push moved the chosen stash from position 0 to 1, so this removes the
            // chosen one.
            if (droppedInTerminal) fixture.gitOK({"stash", "drop", "-q", "stash@{1}"});
            const std::string listBefore = hashes(fixture);
            auto stream = repo.events();

            if (droppedInTerminal) {
                const auto error = caughtGitError([&] { c.act(repo, *chosen); });
                ASSERT_TRUE(error) << label;
                EXPECT_EQ(error->kind(), GitError::Case::stashGone) << label;
                EXPECT_TRUE(drainEventNames(stream).empty()) << label;
                // The newer stash must still be there, and alone: the failed action may not take
                // it in place of the missing one.
                EXPECT_EQ(hashes(fixture), listBefore) << label;
                EXPECT_EQ(fixture.read("f"), "base\n") << label;
                EXPECT_EQ(statusOf(fixture), "") << label;
                continue;
            }
            c.act(repo, *chosen);
            // Only the chosen hash needs a newline added. If it stays, the list is the newer hash,
            // then the chosen one; if not, just the newer line is left.
            const std::string expectedList = c.chosenStays ? newer + *chosen + "\n" : newer;
            EXPECT_EQ(hashes(fixture), expectedList) << label << ": the newer stash is never touched";
            EXPECT_EQ(fixture.read("f"), c.fileAfter) << label;
        }
    }
}

TEST(GitRepositoryStashTest, RestoreBringsBackTrackedAndUntrackedFilesFromWhereTheyLive) {
    struct Case { std::string label; std::vector<std::string> paths; std::vector<std::string> restored; };
    // Git keeps tracked changes in the stash commit itself and untracked files in a separate third
    // parent. The mixed list therefore needs files from two commits, and its order "b", "u", "a"
    // follows neither of them.
    const std::vector<Case> cases{
        {"tracked file", {"a"}, {"a"}},
        {"untracked file", {"u"}, {"u"}},
        {"mixed list", {"b", "u", "a"}, {"a", "b", "u"}},
    };
    for (const auto& c : cases) {
        GitFixture fixture;
        makeDirtyTree(fixture);
        GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
        const auto stash = repo.stashPush(std::nullopt);
        ASSERT_TRUE(stash) << c.label;
        auto stream = repo.events();

        // A single path goes through the one-file method and longer lists through the other, so
        // both are covered by the same cases.
        if (c.paths.size() == 1) {
            repo.stashRestoreFile(*stash, c.paths[0]);
        } else {
            repo.stashRestoreFiles(*stash, c.paths);
        }
        // One event per call, not per file: three restored paths still give a single
        // "stashApplied".
        EXPECT_EQ(drainEventNames(stream), std::vector<std::string>{"stashApplied"}) << c.label;
        for (const std::string& path : c.restored) {
            const std::string expected = path == "u" ? "untracked\n" : path + " edited\n";
            EXPECT_EQ(fixture.read(path), expected) << c.label << ": " << path;
        }
        // Restoring files copies them out of the stash and leaves the entry in the list.
        EXPECT_EQ(repo.getStashes().size(), 1u) << c.label;
    }

    GitFixture fixture;
    makeDirtyTree(fixture);
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
    const auto stash = repo.stashPush(std::nullopt);
    ASSERT_TRUE(stash);
    // The stash exists but holds no such path, so the kind is restoreFailed and not stashGone.
    const auto error = caughtGitError([&] { repo.stashRestoreFile(*stash, "never-existed"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), GitError::Case::restoreFailed);
}

TEST(GitRepositoryStashTest, ConflictingPopOrApplyReportsTheAppliedStashKeepsItAndDropsStaleCaches) {
    GitFixture fixture;
    fixture.commitFile("f", "base\n", "base");
    fixture.write("f", "stashed\n");
    auto cache = std::make_shared<ObjectCache>();
    GitRepository repo(fixture.repo(), cache);
    const auto hash = repo.stashPush(std::nullopt);
    // Commits another text for the same single line that the stash changes, which forces a real
    // merge conflict on the pop.
    fixture.commitFile("f", "committed\n", "conflicting");
    const StaleCacheEntries stale{fixture.repo()};
    stale.fill(*cache);
    auto stream = repo.events();

    const auto error = caughtGitError([&] { repo.stashPop(*hash); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), GitError::Case::stashAppliedWithConflicts);
    // The files were changed although the call threw, so an event must go out. It is
    // "stashApplied" and not "stashPopped", because git keeps the entry after a conflict.
    EXPECT_EQ(drainEventNames(stream), std::vector<std::string>{"stashApplied"});
    const auto stashes = repo.getStashes();
    ASSERT_EQ(stashes.size(), 1u);
    EXPECT_EQ(stashes[0].hash, *hash);
    EXPECT_NE(fixture.read("f").find("<<<<<<<"), std::string::npos);
    // The pop rewrote the index, so the snapshot (and what depends on HEAD) must go.
    EXPECT_EQ(stale.remaining(*cache), std::vector<std::string>{"commit"});

    // Clears the conflict markers and unmerged index entries, so the apply starts from a clean
    // tree and meets the same conflict afresh.
    fixture.gitOK({"reset", "-q", "--hard"});
    stale.fill(*cache);
    const auto applied = caughtGitError([&] { repo.stashApply(*hash); });
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->kind(), GitError::Case::stashAppliedWithConflicts);
    EXPECT_EQ(stale.remaining(*cache), std::vector<std::string>{"commit"});
    // The U filter lists unmerged paths, which proves that the conflict is recorded in the index
    // as well as in the file.
    EXPECT_EQ(fixture.gitOK({"diff", "--name-only", "--diff-filter=U"}), "f\n");

    // Local edits in the way: git refuses and applies nothing.
    fixture.gitOK({"reset", "-q", "--hard"});
    fixture.write("f", "local\n");
    const auto refused = caughtGitError([&] { repo.stashApply(*hash); });
    ASSERT_TRUE(refused);
    // Despite its name this kind is also used for an apply. It differs from
    // stashAppliedWithConflicts in that the local text is left exactly as it was.
    EXPECT_EQ(refused->kind(), GitError::Case::stashPopConflict);
    EXPECT_EQ(fixture.read("f"), "local\n");
}

// Names outside ASCII come back as stored, so each one can be restored.
TEST(GitRepositoryStashTest, StashedFileNamesOutsideAsciiCanBeListedAndRestored) {
    GitFixture fixture;
    // The escapes are the UTF-8 bytes of one accented letter. By default git prints such names
    // quoted with octal escapes, and a path in that form would match no file.
    fixture.commitFile("caf\xC3\xA9.txt", "one\n", "base");
    // The content stays the same through the later mv, so git can pair the old and new names as a
    // rename.
    fixture.commitFile("old name.txt", "same\ncontent\nhere\n", "base");
    fixture.write("caf\xC3\xA9.txt", "two\n");
    fixture.gitOK({"mv", "old name.txt", "n\xC3\xBC.txt"});
    fixture.write("\xC3\xBC new.txt", "untracked\n");
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
    const auto stash = repo.stashPush(std::string("names"));
    ASSERT_TRUE(stash);

    // This call takes a position, unlike the actions, which take the commit hash.
    const auto files = repo.getStashedFiles("stash@{0}");
    // Copied into a vector so that the comparison covers the order too: by bytes "c" comes before
    // "n", and both before 0xC3.
    std::vector<std::pair<std::string, GitChangeType>> listed;
    for (const auto& [path, file] : files) listed.emplace_back(path, file.changeType);
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, GitChangeType>>{
                          {"caf\xC3\xA9.txt", GitChangeType::modified()},
                          {"n\xC3\xBC.txt", GitChangeType::renamed("old name.txt")},
                          {"\xC3\xBC new.txt", GitChangeType::added()}}));

    // One modified and one untracked name, given just as they were listed, so both ways of
    // restoring have to cope with the raw bytes.
    repo.stashRestoreFiles(*stash, {"caf\xC3\xA9.txt", "\xC3\xBC new.txt"});
    EXPECT_EQ(fixture.read("caf\xC3\xA9.txt"), "two\n");
    EXPECT_EQ(fixture.read("\xC3\xBC new.txt"), "untracked\n");
}

}  // namespace git_repository_stash_tests
