// The repository session over real git and real inotify: a commit through the
// facade and one made in a terminal both reach the history, the branches and
// the lists, whenever the terminal's git runs; so do stashes and staging done
// in a terminal; a folder that is no repository starts nothing.
#include "Core/Git/RepositorySession.h"

#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositoryEventRouter.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/BranchManager.h"
#include "Core/Managers/CommitDisplayStore.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/RefManager.h"
#include "Core/Managers/RemoteOperationsManager.h"
#include "Core/Managers/StashManager.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Utilities/Cancellation.h"
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitRepository/GitRepository.h>
#include "Support/GitFixture.h"
#include "Support/OpenRepositorySession.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace repository_session_git_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;
using namespace std::chrono_literals;

namespace {

constexpr auto originURL = "https://github.com/owner/repo";

struct Open : nemora::testing::OpenRepositorySession {
    using OpenRepositorySession::OpenRepositorySession;

    const RepositoryContext& context() const { return session.context(); }

    bool listsShow(const std::string& path) const {
        const auto& tree = context().workingTreeManager();
        const auto has = [&](const auto& files) {
            return std::any_of(files.begin(), files.end(), [&](const auto& file) { return file.path() == path; });
        };
        return has(tree.unstaged()) || has(tree.staged());
    }
    bool listsEmpty() const {
        return context().workingTreeManager().unstaged().empty() && context().workingTreeManager().staged().empty();
    }
    bool historyStartsAt(const std::string& commit) const {
        const auto& ids = context().commitManager().commitIDs();
        return !ids.empty() && ids.front() == commit;
    }
    bool branchAt(const std::string& branch, const std::string& commit,
                  kelvane::RefType type = kelvane::RefType::localBranch) const {
        const auto refs = context().refManager().refsByCommit().find(commit);
        return std::any_of(refs.begin(), refs.end(), [&](const auto& ref) {
                   return ref.name == branch && ref.type == type;
               });
    }
    bool historyHas(const std::string& commit) const {
        return context().commitManager().commitIndex().contains(commit);
    }
    bool showsIn(const std::vector<GitFile>& files, const std::string& path) const {
        return std::any_of(files.begin(), files.end(), [&](const auto& file) { return file.path() == path; });
    }
    bool shownAsStaged(const std::string& path) const {
        const auto& tree = context().workingTreeManager();
        return showsIn(tree.staged(), path) && !showsIn(tree.unstaged(), path);
    }
    bool shownAsUnstaged(const std::string& path) const {
        const auto& tree = context().workingTreeManager();
        return showsIn(tree.unstaged(), path) && !showsIn(tree.staged(), path);
    }
    std::vector<std::string> stashIds() const {
        std::vector<std::string> ids;
        for (const auto& stash : context().stashManager().stashes()) ids.push_back(stash.hash);
        return ids;
    }
    std::vector<bool> dirtyReports() const {
        std::vector<bool> values;
        for (const auto& event : analytics.events()) {
            if (event.name != QStringLiteral("working_tree_dirty_changed")) continue;
            values.push_back(event.properties.value(QStringLiteral("has_changes"))->primitiveValue().toBool());
        }
        return values;
    }
};

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// origin: a bare repository behind a GitHub URL holding main; returns a clone
// of it to push from, as from another machine.
std::filesystem::path addOrigin(GitFixture& git) {
    const auto bare = git.pushToBareOrigin(originURL);
    const auto other = git.root() / "other";
    git.gitIn(git.root(), {"clone", "-q", bare.string(), other.string()});
    return other;
}

// A commit on origin's main that the repository has not fetched; its id.
std::string pushElsewhere(GitFixture& git, const std::filesystem::path& other) {
    std::ofstream(other / "elsewhere.txt") << "elsewhere\n";
    git.gitIn(other, {"add", "elsewhere.txt"});
    git.gitIn(other, {"commit", "-q", "-m", "elsewhere"});
    git.gitIn(other, {"push", "-q", "origin", "HEAD:main"});
    return firstLine(git.gitIn(other, {"rev-parse", "HEAD"}).out);
}

// Counts the git processes started while it lives, the application's and the
// test's alike, through git's own trace.
class GitRunCounter {
public:
    explicit GitRunCounter(std::filesystem::path file) : file_(std::move(file)) {
        setenv("GIT_TRACE", file_.c_str(), 1);
    }
    ~GitRunCounter() { unsetenv("GIT_TRACE"); }
    GitRunCounter(const GitRunCounter&) = delete;
    GitRunCounter& operator=(const GitRunCounter&) = delete;

    // Runs whose arguments hold `words`, or of any command.
    int count(const std::string& words = {}) const {
        static const std::string marker = "trace: built-in: git ";
        std::ifstream in(file_);
        int runs = 0;
        for (std::string line; std::getline(in, line);) {
            const std::size_t at = line.find(marker);
            if (at != std::string::npos && line.find(words, at + marker.size()) != std::string::npos) ++runs;
        }
        return runs;
    }

    // True once no git ran for `quiet`; false when runs go on past `limit`.
    bool settles(std::chrono::milliseconds quiet = 1000ms, std::chrono::milliseconds limit = 30s) const {
        int seen = count();
        QElapsedTimer sinceLastRun;
        sinceLastRun.start();
        QElapsedTimer sinceRead;
        sinceRead.start();
        return processEventsUntil(
            [&] {
                if (sinceRead.elapsed() < 50) return false;
                sinceRead.restart();
                if (const int now = count(); now != seen) {
                    seen = now;
                    sinceLastRun.restart();
                }
                return sinceLastRun.elapsed() >= quiet.count();
            },
            limit);
    }

private:
    std::filesystem::path file_;
};

}  // namespace

TEST(RepositorySessionGitTest, ACommitThroughTheFacadeUpdatesHistoryBranchesAndLists) {
    GitFixture git;
    git.commitFile("a.txt", "one\n", "first");
    git.write("a.txt", "two\n");
    git.write("b.txt", "b\n");
    Open open(git.repo());
    waitForTask(open.session.start(300, 0));
    EXPECT_TRUE(open.listsShow("a.txt") && open.listsShow("b.txt"));
    EXPECT_EQ(open.dirtyReports(), std::vector<bool>{true});
    open.session.uiState().setShowWorkingTreeView(true);

    EXPECT_TRUE(waitForTask(open.session.actions().stageAllFiles(AnalyticsSource::button)));
    EXPECT_TRUE(waitForTask(open.session.actions().commit("second", AnalyticsSource::button)));
    const std::string head = git.head();

    EXPECT_TRUE(processEventsUntil([&] {
        return open.historyStartsAt(head) && open.branchAt("main", head) &&
               open.context().branchManager().currentBranchHash() == head && open.listsEmpty() &&
               !open.context().hasChanges();
    }));
    // The clean tree hides the working-tree view and is reported once.
    EXPECT_TRUE(processEventsUntil([&] { return !open.session.uiState().showWorkingTreeView(); }));
    EXPECT_EQ(open.dirtyReports(), (std::vector<bool>{true, false}));
    EXPECT_EQ(open.alerts.shownCount(), 0);
}

TEST(RepositorySessionGitTest, OutsideEditsAndTerminalCommitsReachTheOpenSession) {
    GitFixture git;
    git.commitFile("a.txt", "one\n", "first");
    Open open(git.repo());
    waitForTask(open.session.start(300, 0));

    git.write("src/new/b.txt", "b\n");
    EXPECT_TRUE(processEventsUntil([&] { return open.listsShow("src/new/b.txt"); }));

    git.gitOK({"add", "-A"});
    git.gitOK({"commit", "-q", "-m", "second"});
    const std::string head = git.head();
    EXPECT_TRUE(processEventsUntil([&] { return open.listsEmpty() && open.historyStartsAt(head); }));
    // The branch chip follows the terminal commit past the engine's ref cache.
    EXPECT_TRUE(processEventsUntil([&] {
        return open.context().branchManager().currentBranchHash() == head && open.branchAt("main", head);
    }));
    EXPECT_EQ(open.dirtyReports(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(open.crashes.count(), 0u);
}

// The window's own work moments before (an event of its own, a fetch that
// moved a remote branch) makes the terminal's ref moves no less outside ones.
TEST(RepositorySessionGitTest, ATerminalCommitRightAfterTheWindowsOwnWorkReachesHistoryAndTheChip) {
    for (const bool afterFetch : {false, true}) {
        SCOPED_TRACE(afterFetch ? "after an automatic fetch" : "after staging in the window");
        GitFixture git;
        git.commitFile("a.txt", "one\n", "first");
        std::string fetched;
        if (afterFetch) fetched = pushElsewhere(git, addOrigin(git));
        git.write("b.txt", "b\n");
        Open open(git.repo());
        waitForTask(open.session.start(300, afterFetch ? 1 : 0));

        if (afterFetch) {
            // The start's fetch is due at once; its refresh shows the remote branch.
            ASSERT_TRUE(processEventsUntil(
                [&] { return open.branchAt("origin/main", fetched, kelvane::RefType::remoteBranch); }));
            git.gitOK({"add", "b.txt"});
        } else {
            ASSERT_TRUE(waitForTask(open.session.actions().stageFile("b.txt", AnalyticsSource::button)));
            ASSERT_TRUE(processEventsUntil([&] { return open.shownAsStaged("b.txt"); }));
        }
        git.gitOK({"commit", "-q", "-m", "from a terminal"});
        const std::string head = git.head();
        EXPECT_TRUE(processEventsUntil([&] {
            return open.historyHas(head) && open.branchAt("main", head) &&
                   open.context().branchManager().currentBranchHash() == head && open.listsEmpty();
        }));
        EXPECT_EQ(open.alerts.shownCount(), 0);
        EXPECT_EQ(open.crashes.count(), 0u);
    }
}

// Whoever can push can put a line break in a subject or a name: the commit
// still shows, and so does its branch's chip.
TEST(RepositorySessionGitTest, ABranchTipWithALineBreakInItsSubjectShowsWithItsChip) {
    GitFixture git;
    git.commitFile("a.txt", "one\n", "first");
    git.gitOK({"checkout", "-q", "-b", "hidden"});
    git.write("a.txt", "two\n");
    git.gitOK({"-c", "user.name=Mal\xE2\x80\xA8lory", "commit", "-q", "-am", "sub\rject"});
    const std::string tip = git.head();
    git.gitOK({"checkout", "-q", "main"});
    Open open(git.repo());
    waitForTask(open.session.start(300, 0));

    ASSERT_TRUE(processEventsUntil([&] { return open.historyHas(tip); }));
    EXPECT_EQ(open.context().commitManager().commitIDs().size(), 2u);
    const kelvane::Commit* commit = open.context().commitManager().commitFor(tip);
    ASSERT_NE(commit, nullptr);
    EXPECT_EQ(commit->title, "sub\rject");
    const auto& chips = open.context().displayStore().payload(*commit).chips;
    EXPECT_TRUE(std::any_of(chips.begin(), chips.end(), [](const auto& chip) { return chip.id() == "hidden"; }));
    EXPECT_EQ(open.alerts.shownCount(), 0);
}

// The fetch at open: one that brought nothing leaves the history as read
// once; one that brought a commit shows it in the history and the sidebar.
TEST(RepositorySessionGitTest, TheFetchAtOpenReadsTheHistoryAgainOnlyWhenItBroughtSomething) {
    for (const bool originMoved : {false, true}) {
        SCOPED_TRACE(originMoved ? "origin one commit ahead" : "origin as fetched");
        GitFixture git;
        git.commitFile("a.txt", "one\n", "first");
        const auto other = addOrigin(git);
        const std::string tip = originMoved ? pushElsewhere(git, other) : git.head();
        GitRunCounter runs(git.root() / "trace");
        Open open(git.repo());
        waitForTask(open.session.start(300, 1));
        ASSERT_TRUE(processEventsUntil([&] { return runs.count("fetch ") == 1 && !open.context().isFetching(); }));
        ASSERT_TRUE(runs.settles());

        const int historyReads = runs.count("--exclude=refs/stash --all --date-order");
        if (originMoved) {
            EXPECT_GE(historyReads, 2);
        } else {
            EXPECT_EQ(historyReads, 1);
        }
        EXPECT_TRUE(processEventsUntil([&] { return open.historyHas(tip); }));
        const auto& branches = open.context().branches();
        ASSERT_TRUE(branches.has_value());
        EXPECT_TRUE(std::any_of(branches->remote.begin(), branches->remote.end(), [&](const auto& ref) {
            return ref.name == "origin/main" && ref.hash == tip;
        }));
        EXPECT_EQ(open.alerts.shownCount(), 0);
        EXPECT_EQ(open.crashes.count(), 0u);
    }
}

// Push, drop of an older entry (only the stash's reflog changes) and pop, all
// in a terminal. Every state the history passes through is checked: an
// entry's index and untracked-files commits never show, and a stash commit
// shows only as an entry of the stash list.
TEST(RepositorySessionGitTest, TerminalStashesReachTheStashListAndTheirInternalsNeverShowInHistory) {
    GitFixture git;
    git.commitFile("a.txt", "one\n", "first");
    Open open(git.repo());
    waitForTask(open.session.start(300, 0));

    std::vector<std::string> wrongRows;
    const auto& commits = open.context().commitManager();
    const auto checkRows = [&] {
        for (const auto& id : commits.commitIDs()) {
            const auto* commit = commits.commitFor(id);
            if (!commit) continue;
            const bool internal =
                commit->title.starts_with("index on ") || commit->title.starts_with("untracked files on ");
            const bool strayStash =
                commit->title.starts_with("On main: ") && !open.context().stashManager().isStashCommit(id);
            if (internal || strayStash) wrongRows.push_back(commit->title);
        }
    };
    QObject::connect(&commits, &CommitManager::commitIDsChanged, checkRows);
    QObject::connect(&commits, &CommitManager::commitPrepended, checkRows);

    git.write("a.txt", "two\n");
    git.write("u.txt", "untracked\n");
    git.gitOK({"stash", "push", "-q", "-u", "-m", "older"});
    const std::string older = firstLine(git.gitOK({"rev-parse", "stash@{0}"}));
    EXPECT_TRUE(processEventsUntil([&] {
        return open.stashIds() == std::vector<std::string>{older} && open.historyHas(older) && open.listsEmpty();
    }));

    git.write("a.txt", "three\n");
    git.gitOK({"stash", "push", "-q", "-m", "newer"});
    const std::string newer = firstLine(git.gitOK({"rev-parse", "stash@{0}"}));
    EXPECT_TRUE(processEventsUntil([&] {
        return open.stashIds() == (std::vector<std::string>{newer, older}) && open.historyHas(newer);
    }));

    git.gitOK({"stash", "drop", "-q", "stash@{1}"});
    EXPECT_TRUE(processEventsUntil([&] {
        return open.stashIds() == std::vector<std::string>{newer} && !open.historyHas(older);
    }));

    git.gitOK({"stash", "pop", "-q"});
    EXPECT_TRUE(processEventsUntil([&] {
        return open.stashIds().empty() && !open.historyHas(newer) && open.shownAsUnstaged("a.txt");
    }));
    checkRows();
    EXPECT_TRUE(wrongRows.empty()) << wrongRows.front();
    EXPECT_EQ(open.alerts.shownCount(), 0);
}

// git add, reset and restore --staged in a terminal reach the lists, though
// only the index changes. A rewrite of the index with nothing but fresh file
// statistics (a status or refresh anywhere) costs no reload, and the window's
// own runs settle: no loop.
TEST(RepositorySessionGitTest, TerminalStagingReachesTheListsAndAStatOnlyIndexRewriteDoesNot) {
    GitFixture git;
    git.commitFile("a.txt", "one\n", "first");
    git.commitFile("b.txt", "b\n", "second");
    GitRunCounter runs(git.root() / "git-trace.log");
    git.write("a.txt", "two\n");
    Open open(git.repo());
    waitForTask(open.session.start(300, 0));
    ASSERT_TRUE(open.shownAsUnstaged("a.txt"));

    const struct {
        const char* name;
        std::vector<std::string> command;
        bool staged;
    } steps[] = {
        {"add", {"add", "a.txt"}, true},
        {"reset", {"reset", "-q", "--", "a.txt"}, false},
        {"add again", {"add", "a.txt"}, true},
        {"restore --staged", {"restore", "--staged", "a.txt"}, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        git.gitOK(step.command);
        EXPECT_TRUE(processEventsUntil(
            [&] { return step.staged ? open.shownAsStaged("a.txt") : open.shownAsUnstaged("a.txt"); }));
    }

    // New times on a clean file: the lists reload once, and then all is quiet.
    const auto b = git.repo() / "b.txt";
    int statusRuns = runs.count("status");
    std::filesystem::last_write_time(b, std::filesystem::last_write_time(b) + std::chrono::hours(1));
    ASSERT_TRUE(processEventsUntil([&] { return runs.count("status") > statusRuns; }));
    ASSERT_TRUE(runs.settles());

    // The index takes the new times; its entries stay as they were.
    statusRuns = runs.count("status");
    const auto index = git.repo() / ".git" / "index";
    const auto indexWritten = std::filesystem::last_write_time(index);
    git.gitOK({"update-index", "-q", "--refresh"});
    ASSERT_NE(std::filesystem::last_write_time(index), indexWritten);
    EXPECT_TRUE(runs.settles());
    EXPECT_EQ(runs.count("status"), statusRuns);
    EXPECT_TRUE(open.shownAsUnstaged("a.txt"));
    EXPECT_EQ(open.crashes.count(), 0u);
}

TEST(RepositorySessionGitTest, AFolderThatIsNoRepositoryStartsNothing) {
    GitFixture git(false);
    const auto folder = git.root() / "plain";
    std::filesystem::create_directories(folder);
    GitRunCounter runs(git.root() / "trace");
    Open open(folder);

    std::exception_ptr failure;
    try {
        waitForTask(open.session.start(300, 5));
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure);
    EXPECT_FALSE(isCancellation(failure));
    EXPECT_EQ(open.session.workingTreeWatcher(), nullptr);
    EXPECT_TRUE(open.dirtyReports().empty());
    ASSERT_TRUE(runs.settles());
    EXPECT_EQ(runs.count("ls-remote"), 0) << "no tag-name load";
}

// Git reports paths from the top of the work tree; a window on any other
// folder would read, restore and delete files at the wrong places.
TEST(RepositorySessionGitTest, AFolderThatIsNotTheTopOfItsWorkTreeIsRefused) {
    GitFixture git;
    git.commitFile("a.txt", "top\n", "first");
    git.commitFile("sub/a.txt", "inner\n", "second");
    git.write("a.txt", "changed\n");
    git.gitIn(git.root(), {"clone", "-q", "--bare", git.repo().string(), "bare.git"});
    const auto elsewhere = git.root() / "elsewhere";
    git.gitIn(git.root(), {"clone", "-q", git.repo().string(), "moved"});
    std::filesystem::create_directories(elsewhere);
    git.gitIn(git.root() / "moved", {"config", "core.worktree", elsewhere.string()});

    using Case = kelvane::GitError::Case;
    const struct {
        const char* label;
        std::filesystem::path folder;
        Case refusal;
    } cases[] = {
        {"subfolder", git.repo() / "sub", Case::notWorkTreeTop},
        {"bare repository", git.root() / "bare.git", Case::bareRepository},
        {"git folder", git.repo() / ".git", Case::insideGitFolder},
        // Opened without its git folder named, git would run where it finds
        // no repository.
        {"work tree elsewhere", git.root() / "moved", Case::workTreeElsewhere},
    };
    for (const auto& c : cases) {
        Open open(c.folder);
        std::exception_ptr failure;
        try {
            waitForTask(open.session.start(300, 0));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            ADD_FAILURE() << c.label << " opened";
            continue;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const kelvane::GitError& error) {
            EXPECT_EQ(error.kind(), c.refusal) << c.label;
        } catch (...) {
            ADD_FAILURE() << c.label << ": not a git error";
        }
        EXPECT_EQ(open.session.workingTreeWatcher(), nullptr) << c.label;
    }
    EXPECT_EQ(git.read("sub/a.txt"), "inner\n");
}

// A repository whose core.worktree names another folder: the window shows
// and changes that work tree, follows a terminal's work in it, and never
// reads, restores or deletes a file of the folder the repository was found
// from (which here holds a checkout of its own).
TEST(RepositorySessionGitTest, ARepositoryWhoseWorkTreeIsElsewhereWorksOnThatWorkTree) {
    GitFixture git;
    git.commitFile("a.txt", "one\n", "first");
    git.commitFile("b.txt", "bee\n", "second");
    const auto chosen = git.cloneWithWorkTreeElsewhere("moved", "elsewhere");
    const auto workTree = git.root() / "elsewhere";
    std::ofstream(chosen / "a.txt") << "decoy\n";
    std::ofstream(chosen / "stray.txt") << "stray\n";
    std::ofstream(workTree / "a.txt") << "two\n";
    const auto contents = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    const kelvane::RepositoryLocation location = kelvane::GitRepository::locate(chosen);
    ASSERT_TRUE(location.gitDirectory);
    EXPECT_TRUE(std::filesystem::equivalent(location.workTree, workTree));
    EXPECT_TRUE(std::filesystem::equivalent(*location.gitDirectory, chosen / ".git"));
    Open open(location);
    waitForTask(open.session.start(300, 0));
    EXPECT_TRUE(open.shownAsUnstaged("a.txt"));
    EXPECT_FALSE(open.listsShow("stray.txt"));
    // Its origin is read from its own git folder.
    EXPECT_TRUE(open.context().remoteOperationsManager().hasOrigin());

    // Staged and committed there.
    ASSERT_TRUE(waitForTask(open.session.actions().stageFile("a.txt", AnalyticsSource::button)));
    ASSERT_TRUE(processEventsUntil([&] { return open.shownAsStaged("a.txt"); }));
    ASSERT_TRUE(waitForTask(open.session.actions().commit("third", AnalyticsSource::button)));
    EXPECT_EQ(git.gitIn(chosen, {"show", "HEAD:a.txt"}).out, "two\n");
    EXPECT_TRUE(processEventsUntil([&] { return open.listsEmpty(); }));

    // A terminal's edit and commit reach the window through the watcher.
    std::ofstream(workTree / "b.txt") << "changed\n";
    std::ofstream(workTree / "new.txt") << "new\n";
    ASSERT_TRUE(processEventsUntil([&] { return open.shownAsUnstaged("b.txt") && open.listsShow("new.txt"); }));
    git.gitIn(chosen, {"commit", "-q", "--allow-empty", "-m", "outside"});
    const std::string head = firstLine(git.gitIn(chosen, {"rev-parse", "HEAD"}).out);
    EXPECT_TRUE(processEventsUntil([&] { return open.historyStartsAt(head); }));

    // Discarding everything restores and deletes in the work tree only.
    ASSERT_TRUE(waitForTask(open.session.actions().discardAllFiles(AnalyticsSource::button)));
    EXPECT_TRUE(processEventsUntil([&] { return open.listsEmpty(); }));
    EXPECT_EQ(contents(workTree / "b.txt"), "bee\n");
    EXPECT_FALSE(std::filesystem::exists(workTree / "new.txt"));
    EXPECT_EQ(contents(chosen / "a.txt"), "decoy\n");
    EXPECT_EQ(contents(chosen / "stray.txt"), "stray\n");
    EXPECT_EQ(open.alerts.shownCount(), 0);
    EXPECT_EQ(open.crashes.count(), 0u);
}

TEST(RepositorySessionGitTest, ALinkedWorkTreeAndALinkedGitFolderOpenWithTheirChanges) {
    GitFixture git;
    git.commitFile("a.txt", "one\n", "first");
    const auto linked = git.root() / "linked";
    git.gitOK({"worktree", "add", "-q", "-b", "side", linked.string()});
    std::ofstream(linked / "a.txt") << "two\n";
    const auto pointed = git.root() / "pointed";
    git.gitIn(git.root(), {"clone", "-q", git.repo().string(), "pointed"});
    std::filesystem::rename(pointed / ".git", git.root() / "pointed-git");
    std::filesystem::create_directory_symlink(git.root() / "pointed-git", pointed / ".git");
    std::ofstream(pointed / "a.txt") << "three\n";

    for (const auto& folder : {linked, pointed}) {
        Open open(folder);
        waitForTask(open.session.start(300, 0));
        EXPECT_TRUE(open.shownAsUnstaged("a.txt")) << folder;
    }
}

// git follows a linked ".git"; so must the watch, or staging and commits
// made in a terminal never reach the window.
TEST(RepositorySessionGitTest, TerminalStagingAndCommitsReachAWindowWhoseGitFolderIsALink) {
    GitFixture git;
    git.commitFile("a.txt", "one\n", "first");
    const auto pointed = git.root() / "pointed";
    git.gitIn(git.root(), {"clone", "-q", git.repo().string(), "pointed"});
    std::filesystem::rename(pointed / ".git", git.root() / "pointed-git");
    std::filesystem::create_directory_symlink(git.root() / "pointed-git", pointed / ".git");
    std::ofstream(pointed / "a.txt") << "two\n";
    Open open(pointed);
    waitForTask(open.session.start(300, 0));
    ASSERT_TRUE(open.shownAsUnstaged("a.txt"));

    git.gitIn(pointed, {"add", "a.txt"});
    EXPECT_TRUE(processEventsUntil([&] { return open.shownAsStaged("a.txt"); }));
    git.gitIn(pointed, {"commit", "-qm", "second"});
    const std::string head = firstLine(git.gitIn(pointed, {"rev-parse", "HEAD"}).out);
    EXPECT_TRUE(processEventsUntil([&] { return open.historyStartsAt(head) && open.listsEmpty(); }));
}

// A linked work tree keeps HEAD and its index in <main>/.git/worktrees/<name>
// and shares refs and the stash with the main one: a terminal's add, commit
// and stash there reach its window within the watcher's delay (half a second
// to gather, a quiet period, one reload), and the window then rests. The main
// work tree's window sees the linked one's commit too.
TEST(RepositorySessionGitTest, TerminalWorkInALinkedWorkTreeReachesItsWindowAndTheMainOne) {
    GitFixture git;
    git.commitFile("a.txt", "one\n", "first");
    const auto linked = git.root() / "linked";
    git.gitOK({"worktree", "add", "-q", "-b", "side", linked.string()});
    GitRunCounter runs(git.root() / "git-trace.log");
    Open open(linked);
    waitForTask(open.session.start(300, 0));
    Open main(git.repo());
    waitForTask(main.session.start(300, 0));
    ASSERT_TRUE(open.listsEmpty());
    ASSERT_TRUE(runs.settles());

    // Well past the half second the folder watch gathers changes for and the
    // quiet period after it, well short of anything a user would wait for.
    constexpr auto delay = 3s;
    std::ofstream(linked / "a.txt") << "two\n";
    EXPECT_TRUE(processEventsUntil([&] { return open.shownAsUnstaged("a.txt"); }, delay));
    git.gitIn(linked, {"add", "a.txt"});
    EXPECT_TRUE(processEventsUntil([&] { return open.shownAsStaged("a.txt"); }, delay));

    git.gitIn(linked, {"commit", "-qm", "second"});
    const std::string second = firstLine(git.gitIn(linked, {"rev-parse", "HEAD"}).out);
    EXPECT_TRUE(processEventsUntil(
        [&] { return open.historyStartsAt(second) && open.listsEmpty() && open.branchAt("side", second); }, delay));
    EXPECT_TRUE(processEventsUntil([&] { return main.historyHas(second) && main.branchAt("side", second); }, delay));

    std::ofstream(linked / "a.txt") << "three\n";
    EXPECT_TRUE(processEventsUntil([&] { return open.shownAsUnstaged("a.txt"); }, delay));
    git.gitIn(linked, {"stash", "push", "-q", "-m", "kept"});
    const std::string stash = firstLine(git.gitIn(linked, {"rev-parse", "stash@{0}"}).out);
    EXPECT_TRUE(processEventsUntil([&] { return open.stashIds() == std::vector<std::string>{stash} && open.listsEmpty(); },
                                   delay));

    // The windows' own reads write nothing the other one watches: all rests.
    EXPECT_TRUE(runs.settles());
    EXPECT_EQ(open.crashes.count(), 0u);
    EXPECT_EQ(open.alerts.shownCount(), 0);
}

}  // namespace repository_session_git_tests
