// The working tree manager against real git in scratch repositories.
#include "Core/Managers/WorkingTreeManager.h"

#include "Core/Managers/ConflictManager.h"
#include "Core/Managers/StashManager.h"
#include "Core/Managers/UndoError.h"
#include "Core/Services/GitActionHistory.h"
#include "Features/ContextMenus/GitignorePattern.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/SmallDisk.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <utility>

namespace working_tree_manager_git_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::SmallDisk;
using nemora::testing::waitForTask;
namespace fs = std::filesystem;

namespace {

// The history hands the repository model to the operations unread; the
// working tree's records reach their manager themselves.
alignas(std::max_align_t) unsigned char contextStorage[64];
RepositoryContext& unusedContext() { return *reinterpret_cast<RepositoryContext*>(contextStorage); }

struct Scratch {
    GitFixture fixture;
    std::shared_ptr<kelvane::GitRepository> repo =
        std::make_shared<kelvane::GitRepository>(fixture.repo(), std::make_shared<kelvane::ObjectCache>());
    GitActionHistory history;
    ConflictManager conflicts{repo};
    WorkingTreeManager manager{repo, fixture.repo(), &conflicts, &history};

    std::optional<std::string> content(const std::string& path) const {
        if (!fs::exists(fs::symlink_status(fixture.repo() / path))) return std::nullopt;
        return fixture.read(path);
    }
    // The index's side of the path, as `git diff --cached --name-status` prints it ("" when unchanged).
    std::string stagedStatus(const std::string& path) const {
        return fixture.gitOK({"diff", "--cached", "--name-status", "--", path});
    }
};

std::vector<std::string> picture(const std::vector<GitFile>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.path() + ":" + kelvane::describe(row.changeType()));
    return out;
}

std::set<std::string> paths(const std::vector<GitFile>& rows) {
    std::set<std::string> out;
    for (const auto& row : rows) out.insert(row.path());
    return out;
}


// Bytes that no disk compresses: a fixed seed keeps each run alike.
std::string noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
    return bytes;
}

}  // namespace

TEST(WorkingTreeManagerGitTest, ListsMatchGitStatus) {
    Scratch s;
    s.fixture.commitFile("keep.txt", "k\n", "keep");
    s.fixture.commitFile("both.txt", "1\n", "both");
    s.fixture.commitFile("old.txt", "a file that moves\nwith its lines\n", "old");
    s.fixture.commitFile("gone.txt", "g\n", "gone");
    s.fixture.gitOK({"mv", "old.txt", "new.txt"});
    s.fixture.write("both.txt", "2\n");
    s.fixture.gitOK({"add", "both.txt"});
    s.fixture.write("both.txt", "3\n");
    fs::remove(s.fixture.repo() / "gone.txt");
    s.fixture.write("dir/untracked.txt", "u\n");
    s.fixture.write("added.txt", "a\n");
    s.fixture.gitOK({"add", "added.txt"});

    EXPECT_TRUE(waitForTask(s.manager.loadWorkingTree()));
    EXPECT_EQ(picture(s.manager.unstaged()),
              (std::vector<std::string>{"both.txt:modified", "dir/untracked.txt:untracked", "gone.txt:deleted"}));
    EXPECT_EQ(picture(s.manager.staged()), (std::vector<std::string>{"added.txt:added", "both.txt:modified",
                                                                     "new.txt:renamed(from: old.txt)"}));

    // The same sides as git's own short status.
    std::set<std::string> gitStaged, gitUnstaged;
    const std::string out = s.fixture.gitOK({"status", "--porcelain=v1", "-z", "-uall"});
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\0', at);
        const std::string entry = out.substr(at, end - at);
        at = end + 1;
        const char x = entry[0], y = entry[1];
        const std::string path = entry.substr(3);
        if (x == 'R' || x == 'C') at = out.find('\0', at) + 1;  // the source path follows
        if (x != ' ' && x != '?') gitStaged.insert(path);
        if (y != ' ') gitUnstaged.insert(path);
    }
    EXPECT_EQ(paths(s.manager.staged()), gitStaged);
    EXPECT_EQ(paths(s.manager.unstaged()), gitUnstaged);
    EXPECT_FALSE(waitForTask(s.manager.loadWorkingTree()));
}

TEST(WorkingTreeManagerGitTest, AStoppedMergeListsOnlyConflictsAndStagedFilesUntilResolved) {
    Scratch s;
    s.fixture.commitFile("a.txt", "base\n", "a");
    s.fixture.commitFile("b.txt", "b\n", "b");
    s.fixture.commitFile("c.txt", "c\n", "c");
    s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
    s.fixture.commitFile("a.txt", "theirs\n", "theirs");
    s.fixture.commitFile("b.txt", "b2\n", "b2");
    s.fixture.gitOK({"checkout", "-q", "main"});
    s.fixture.commitFile("a.txt", "ours\n", "ours");
    s.fixture.write("c.txt", "local\n");
    ASSERT_NE(s.fixture.git({"merge", "feature"}).exitCode, 0);

    waitForTask(s.manager.loadWorkingTree());
    EXPECT_EQ(picture(s.manager.unstaged()), (std::vector<std::string>{"a.txt:conflicted"}));
    EXPECT_EQ(picture(s.manager.staged()), (std::vector<std::string>{"b.txt:modified"}));
    EXPECT_TRUE(s.manager.hasUnmergedFiles());
    ASSERT_EQ(s.manager.conflictedFiles().size(), 1u);
    EXPECT_EQ(s.manager.conflictedFiles()[0].path(), "a.txt");
    EXPECT_EQ(s.conflicts.currentOperation(), kelvane::ConflictOperation::merge);
    EXPECT_EQ(s.conflicts.theirsBranchName(), "feature");
    EXPECT_FALSE(s.conflicts.canContinueOperation());

    waitForTask(s.conflicts.saveResolution("a.txt", "resolved\n", std::nullopt));
    waitForTask(s.manager.loadWorkingTree());
    EXPECT_EQ(picture(s.manager.unstaged()), (std::vector<std::string>{"c.txt:modified"}));
    EXPECT_EQ(picture(s.manager.staged()), (std::vector<std::string>{"a.txt:modified", "b.txt:modified"}));
    EXPECT_FALSE(s.manager.hasUnmergedFiles());
    EXPECT_TRUE(s.conflicts.canContinueOperation());

    waitForTask(s.conflicts.continueOperation());
    EXPECT_EQ(s.conflicts.currentOperation(), std::nullopt);
    EXPECT_FALSE(s.conflicts.canContinueOperation());
    EXPECT_EQ(s.fixture.gitOK({"rev-list", "--parents", "-n", "1", "HEAD"}).size(), 3 * 41u);
    EXPECT_EQ(s.fixture.read("c.txt"), "local\n");
}

TEST(WorkingTreeManagerGitTest, DiscardsAreUndoneAndRedoneByteForByte) {
    const std::string binaryBase("\x89PNG\r\n\x1a\n\x00\x01", 10);
    const std::string binaryMine("\x89PNG\r\n\x1a\n\x00\x02\xff", 11);
    std::string lines, changedLines;
    for (int i = 1; i <= 20; ++i) {
        lines += "line " + std::to_string(i) + "\n";
        changedLines += (i == 2 || i == 18 ? "changed " : "line ") + std::to_string(i) + "\n";
    }
    std::string firstHunkOnly;  // line 2 back as it was, line 18 still changed
    for (int i = 1; i <= 20; ++i) firstHunkOnly += (i == 18 ? "changed " : "line ") + std::to_string(i) + "\n";

    struct Case {
        std::string label;
        std::string path;
        std::function<void(Scratch&)> setUp;
        std::function<QCoro::Task<void>(Scratch&)> discard;
        std::optional<std::string> before, after;
        std::string stagedAfterUndo;  // what the index shows after the undo
        std::optional<fs::perms> modeAfterUndo;
    };
    const std::vector<Case> cases = {
        {"unstaged change of a binary file", "f.bin",
         [&](Scratch& s) {
             s.fixture.commitFile("f.bin", binaryBase, "f");
             s.fixture.write("f.bin", binaryMine);
         },
         [](Scratch& s) { return s.manager.discardFile("f.bin"); }, binaryMine, binaryBase, "", std::nullopt},
        // The undo writes beside the file under a short name of its own.
        {"a file with the longest name a folder allows", std::string(255, 'n'),
         [](Scratch& s) {
             s.fixture.commitFile(std::string(255, 'n'), "committed\n", "long");
             s.fixture.write(std::string(255, 'n'), "mine\n");
         },
         [](Scratch& s) { return s.manager.discardFile(std::string(255, 'n')); }, "mine\n", "committed\n", "",
         std::nullopt},
        {"a deleted file comes back, and goes again on undo", "g.txt",
         [](Scratch& s) {
             s.fixture.commitFile("g.txt", "g\n", "g");
             fs::remove(s.fixture.repo() / "g.txt");
         },
         [](Scratch& s) { return s.manager.discardFile("g.txt"); }, std::nullopt, "g\n", "", std::nullopt},
        {"a new staged script (HEAD lacks it)", "new/run.sh",
         [](Scratch& s) {
             s.fixture.commitFile("keep.txt", "k\n", "keep");
             s.fixture.write("new/run.sh", "#!/bin/sh\necho hi\n");
             fs::permissions(s.fixture.repo() / "new/run.sh", fs::perms::owner_all | fs::perms::group_read |
                                                                  fs::perms::group_exec | fs::perms::others_read |
                                                                  fs::perms::others_exec);
             s.fixture.gitOK({"add", "new/run.sh"});
         },
         [](Scratch& s) { return s.manager.discardStagedFile("new/run.sh"); }, "#!/bin/sh\necho hi\n", std::nullopt,
         "A\tnew/run.sh\n",
         fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
             fs::perms::others_exec},
        {"a staged binary file changed again on disk", "s.bin",
         [&](Scratch& s) {
             s.fixture.commitFile("s.bin", binaryBase, "s");
             s.fixture.write("s.bin", binaryMine);
             s.fixture.gitOK({"add", "s.bin"});
             s.fixture.write("s.bin", binaryMine + "more");
         },
         [](Scratch& s) { return s.manager.discardStagedFile("s.bin"); }, binaryMine + "more", binaryBase,
         "M\ts.bin\n", std::nullopt},
        {"a hunk", "h.txt",
         [&](Scratch& s) {
             s.fixture.commitFile("h.txt", lines, "h");
             s.fixture.write("h.txt", changedLines);
         },
         [](Scratch& s) -> QCoro::Task<void> {
             const auto status = s.repo->getWorkingTreeStatus();
             const kelvane::WorkingTreeFile file = *status.files().find("h.txt");
             const auto hunks = s.repo->getUnstagedDiff(file);
             return s.manager.discardHunk(hunks.at(0), file);
         },
         changedLines, firstHunkOnly, "", std::nullopt},
        {"a hunk of a commit reverted", "r.txt",
         [&](Scratch& s) {
             s.fixture.commitFile("r.txt", lines, "r");
             s.fixture.commitFile("r.txt", changedLines, "change r");
         },
         [](Scratch& s) -> QCoro::Task<void> {
             const auto hunks = s.repo->getFileDiff(s.fixture.head(), "r.txt", std::nullopt);
             return s.manager.revertHunk(hunks.at(0), "r.txt");
         },
         changedLines, firstHunkOnly, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch s;
        c.setUp(s);
        ASSERT_EQ(s.content(c.path), c.before);
        waitForTask(c.discard(s));
        const std::optional<std::string> discarded = s.content(c.path);
        EXPECT_EQ(discarded, c.after);
        EXPECT_NE(discarded, c.before);
        ASSERT_TRUE(s.history.canUndo());

        waitForTask(s.history.undo(unusedContext()));
        EXPECT_EQ(s.content(c.path), c.before);
        EXPECT_EQ(s.stagedStatus(c.path), c.stagedAfterUndo);
        if (c.modeAfterUndo) {
            EXPECT_EQ(fs::status(s.fixture.repo() / c.path).permissions(), *c.modeAfterUndo);
        }
        EXPECT_FALSE(s.history.canUndo());
        EXPECT_TRUE(s.history.canRedo());

        waitForTask(s.history.redo(unusedContext()));
        EXPECT_EQ(s.content(c.path), discarded);
        // The redo ran the discard again without recording a second entry.
        EXPECT_TRUE(s.history.canUndo());
        EXPECT_FALSE(s.history.canRedo());
    }
}

// A discard whose committed version does not fit on the disk stops with git's
// file cut short (and for a staged row the index step done): the user's
// version is still there, or the undo brings it back once there is room.
TEST(WorkingTreeManagerGitTest, ADiscardThatRunsOutOfDiskKeepsTheUsersBytes) {
    // 600 KB committed; the user's 20 KB; 100 KB of room left.
    const std::string committed = noise(600 * 1024, 1);
    const std::string mine = noise(20 * 1024, 2);
    std::string lines;
    for (int i = 0; lines.size() < 600 * 1024; ++i) lines += "line " + std::to_string(i) + " " + std::string(60, 'x') + "\n";
    // The hunk: all but the first and last lines deleted.
    const std::size_t firstEnd = lines.find('\n') + 1;
    const std::size_t lastStart = lines.rfind('\n', lines.size() - 2) + 1;
    const std::string fewLines = lines.substr(0, firstEnd) + lines.substr(lastStart);

    struct Case {
        std::string label;
        std::string base, edited;
        bool staged;
        std::function<QCoro::Task<void>(Scratch&)> discard;
        std::string stagedAfterUndo;
    };
    const std::string path = "disk/f";
    const std::vector<Case> cases{
        {"a file", committed, mine, false, [&](Scratch& s) { return s.manager.discardFile(path); }, ""},
        {"a staged file", committed, mine, true, [&](Scratch& s) { return s.manager.discardStagedFile(path); },
         "M\t" + path + "\n"},
        {"a hunk", lines, fewLines, false,
         [&](Scratch& s) -> QCoro::Task<void> {
             const auto status = s.repo->getWorkingTreeStatus();
             const kelvane::WorkingTreeFile file = *status.files().find(path);
             const auto hunks = s.repo->getUnstagedDiff(file);
             return s.manager.discardHunk(hunks.at(0), file);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch s;
        // The work tree's folder is a disk of its own; .git stays roomy.
        SmallDisk disk(s.fixture.repo() / "disk", "1m");
        if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
        s.fixture.commitFile(path, c.base, "base");
        s.fixture.write(path, c.edited);
        if (c.staged) s.fixture.gitOK({"add", "--", path});
        disk.fillLeaving(100 * 1024);

        EXPECT_ANY_THROW(waitForTask(c.discard(s)));
        if (s.content(path) == c.edited) continue;
        ASSERT_TRUE(s.history.canUndo()) << "the user's bytes are neither there nor kept";
        disk.makeRoom();
        waitForTask(s.history.undo(unusedContext()));
        EXPECT_TRUE(s.content(path) == c.edited) << "the undo put back other bytes";
        EXPECT_EQ(s.stagedStatus(path), c.stagedAfterUndo);
    }
}

TEST(WorkingTreeManagerGitTest, WithoutAHistoryADiscardStillWorks) {
    GitFixture fixture;
    auto repo = std::make_shared<kelvane::GitRepository>(fixture.repo(), std::make_shared<kelvane::ObjectCache>());
    WorkingTreeManager manager(repo, fixture.repo(), nullptr, nullptr);
    fixture.commitFile("a.txt", "a\n", "a");
    fixture.write("a.txt", "mine\n");
    fixture.write("n.txt", "new\n");
    fixture.gitOK({"add", "n.txt"});
    waitForTask(manager.discardFile("a.txt"));
    waitForTask(manager.discardStagedFile("n.txt"));
    EXPECT_EQ(fixture.read("a.txt"), "a\n");
    EXPECT_FALSE(fixture.exists("n.txt"));
    EXPECT_EQ(fixture.gitOK({"status", "--porcelain"}), "");
}

// A named pipe put where a tracked file was (git lists it as modified) has
// no bytes to keep for the undo, and opening it would wait for a writer for
// ever: the discard stops with an error before git runs.
TEST(WorkingTreeManagerGitTest, ADiscardOverANamedPipeFailsInsteadOfWaiting) {
    Scratch s;
    s.fixture.commitFile("a.txt", "a\n", "a");
    fs::remove(s.fixture.repo() / "a.txt");
    ASSERT_EQ(::mkfifo((s.fixture.repo() / "a.txt").c_str(), 0644), 0);
    EXPECT_THROW(waitForTask(s.manager.discardFile("a.txt")), fs::filesystem_error);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(s.fixture.repo() / "a.txt")));
    EXPECT_FALSE(s.history.canUndo());
}

// The undo of a link's discard makes the link again under a fresh name
// beside it: a file of the user's next to the link is never taken for a
// leftover, and the longest names a folder allows still fit.
TEST(WorkingTreeManagerGitTest, UndoingALinkDiscardLeavesItsNeighboursAlone) {
    for (const std::string& name : {std::string("l"), std::string(250, 'n')}) {
        SCOPED_TRACE(name.size());
        Scratch s;
        const fs::path link = s.fixture.repo() / name;
        fs::create_symlink("a.txt", link);
        s.fixture.gitOK({"add", "--", name});
        s.fixture.gitOK({"commit", "-q", "-m", "link"});
        fs::remove(link);
        fs::create_symlink("b.txt", link);
        // Beside it, where the link used to be rebuilt; too long a name for the shortest case's folder to hold.
        const std::string neighbour = name.size() + 15 <= 255 ? name + ".restoring-link" : "";
        const std::string mine("mine\0\xff\n", 7);
        if (!neighbour.empty()) s.fixture.write(neighbour, mine);

        waitForTask(s.manager.discardFile(name));
        EXPECT_EQ(fs::read_symlink(link), "a.txt");
        waitForTask(s.history.undo(unusedContext()));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
        EXPECT_EQ(fs::read_symlink(link), "b.txt");
        if (!neighbour.empty()) {
            EXPECT_FALSE(fs::is_symlink(fs::symlink_status(s.fixture.repo() / neighbour)));
            EXPECT_EQ(s.fixture.read(neighbour), mine);
        }
        // Nothing of the undo's own is left in the folder.
        std::size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(s.fixture.repo())) entries += entry.path().filename() != ".git";
        EXPECT_EQ(entries, neighbour.empty() ? 1u : 2u);
    }
}

namespace {

// What the disk holds at a path, links and folders told apart: "none",
// "link -> target", "folder", or the file's bytes.
std::string onDisk(const Scratch& s, const std::string& path) {
    const fs::path location = s.fixture.repo() / path;
    const fs::file_status status = fs::symlink_status(location);
    if (!fs::exists(status)) return "none";
    if (fs::is_symlink(status)) return "link -> " + fs::read_symlink(location).string();
    if (fs::is_directory(status)) return "folder";
    return s.fixture.read(path);
}

// git's own word on one path: its short status line, "" when clean.
std::string gitStatus(const Scratch& s, const std::string& path) {
    return s.fixture.gitOK({"status", "--porcelain", "--", path});
}

bool listed(const std::vector<GitFile>& rows, const std::string& path, kelvane::GitChangeType change) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const GitFile& row) { return row.path() == path && row.changeType() == change; });
}

}  // namespace

// A tracked file replaced by a symbolic link, or a link by a file, is a type
// change ("T") to git: it is listed as modified, shows a diff, and is staged,
// unstaged and discarded (staged or not, with undo) with git's status
// agreeing after each step.
TEST(WorkingTreeManagerGitTest, TypeChangesAreListedStagedUnstagedAndDiscardedAsGitSeesThem) {
    struct Case {
        const char* label;
        std::function<void(Scratch&)> setUp;  // commits "p", then changes its type
        std::string committed, changed;       // onDisk before and after the change
    };
    const std::vector<Case> cases{
        {"a file became a link",
         [](Scratch& s) {
             s.fixture.commitFile("target.txt", "t\n", "target");
             s.fixture.commitFile("p", "file bytes\n", "p");
             fs::remove(s.fixture.repo() / "p");
             fs::create_symlink("target.txt", s.fixture.repo() / "p");
         },
         "file bytes\n", "link -> target.txt"},
        {"a link became a file",
         [](Scratch& s) {
             s.fixture.commitFile("target.txt", "t\n", "target");
             fs::create_symlink("target.txt", s.fixture.repo() / "p");
             s.fixture.gitOK({"add", "p"});
             s.fixture.gitOK({"commit", "-qm", "link"});
             fs::remove(s.fixture.repo() / "p");
             s.fixture.write("p", "now a file\n");
         },
         "link -> target.txt", "now a file\n"},
    };
    const auto modified = kelvane::GitChangeType::modified();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch s;
        c.setUp(s);
        ASSERT_EQ(onDisk(s, "p"), c.changed);

        waitForTask(s.manager.loadWorkingTree());
        EXPECT_EQ(gitStatus(s, "p"), " T p\n");
        EXPECT_TRUE(listed(s.manager.unstaged(), "p", modified));
        EXPECT_TRUE(s.manager.hasChanges());
        const kelvane::WorkingTreeFile file = *s.repo->getWorkingTreeStatus().files().find("p");
        EXPECT_FALSE(s.repo->getUnstagedDiff(file).empty());

        waitForTask(s.manager.stageFile("p"));
        waitForTask(s.manager.loadWorkingTree());
        EXPECT_EQ(gitStatus(s, "p"), "T  p\n");
        EXPECT_TRUE(listed(s.manager.staged(), "p", modified));
        EXPECT_TRUE(s.manager.unstaged().empty());

        waitForTask(s.manager.unstageFile("p"));
        waitForTask(s.manager.loadWorkingTree());
        EXPECT_EQ(gitStatus(s, "p"), " T p\n");
        EXPECT_TRUE(s.manager.staged().empty());

        waitForTask(s.manager.discardFile("p"));
        EXPECT_EQ(gitStatus(s, "p"), "");
        EXPECT_EQ(onDisk(s, "p"), c.committed);
        waitForTask(s.history.undo(unusedContext()));
        EXPECT_EQ(gitStatus(s, "p"), " T p\n");
        EXPECT_EQ(onDisk(s, "p"), c.changed);

        waitForTask(s.manager.stageFile("p"));
        waitForTask(s.manager.discardStagedFile("p"));
        EXPECT_EQ(gitStatus(s, "p"), "");
        EXPECT_EQ(onDisk(s, "p"), c.committed);
        waitForTask(s.history.undo(unusedContext()));
        EXPECT_EQ(gitStatus(s, "p"), "T  p\n");
        EXPECT_EQ(onDisk(s, "p"), c.changed);
        waitForTask(s.manager.loadWorkingTree());
        EXPECT_TRUE(listed(s.manager.staged(), "p", modified));
    }
}

// Discards git's restore alone gets wrong or cannot start: a file added with
// intent (restore leaves entry and file), a submodule whose checkout moved
// (staged or not), and a tracked file whose place a folder took (the restore
// removes the folder with what it holds). Each does what git would, leaves a
// clean status, and its undo brings back the state before, index included.
TEST(WorkingTreeManagerGitTest, IntentToAddSubmoduleAndFolderDiscardsAreUndone) {
    const auto inSub = [](Scratch& s, const std::vector<std::string>& args) {
        const auto out = s.fixture.gitIn(s.fixture.repo() / "sub", args);
        EXPECT_EQ(out.exitCode, 0) << out.err;
        return out.out;
    };
    const auto subHead = [&](Scratch& s) {
        return inSub(s, {"rev-parse", "HEAD"}) + inSub(s, {"rev-parse", "--symbolic-full-name", "HEAD"});
    };
    const auto makeSubmodule = [&](Scratch& s) {
        s.fixture.commitFile("top.txt", "top\n", "top");
        const auto out = s.fixture.gitIn(s.fixture.repo(), {"init", "-q", "sub"});
        ASSERT_EQ(out.exitCode, 0) << out.err;
        std::ofstream(s.fixture.repo() / "sub" / "s.txt") << "one\n";
        inSub(s, {"add", "s.txt"});
        inSub(s, {"commit", "-qm", "one"});
        s.fixture.gitOK({"add", "sub"});
        s.fixture.gitOK({"commit", "-qm", "sub"});
        std::ofstream(s.fixture.repo() / "sub" / "s.txt") << "two\n";
        inSub(s, {"commit", "-qam", "two"});
    };
    struct Case {
        const char* label;
        std::string path;
        std::function<void(Scratch&)> setUp;
        bool staged;
        // What shows the state on disk (or in a submodule) beside git's status.
        std::function<std::string(Scratch&)> look;
    };
    const std::vector<Case> cases{
        {"a file added with intent", "n.txt",
         [](Scratch& s) {
             s.fixture.commitFile("keep.txt", "k\n", "keep");
             s.fixture.write("n.txt", "new work\n");
             s.fixture.gitOK({"add", "-N", "n.txt"});
         },
         false, [](Scratch& s) { return onDisk(s, "n.txt"); }},
        {"a submodule's new checkout", "sub", makeSubmodule, false, subHead},
        {"a submodule's new checkout, staged", "sub",
         [&](Scratch& s) {
             makeSubmodule(s);
             s.fixture.gitOK({"add", "sub"});
         },
         true, subHead},
        {"a folder where a file was", "a",
         [](Scratch& s) {
             s.fixture.commitFile("a", "a file\n", "a");
             fs::remove(s.fixture.repo() / "a");
             s.fixture.write("a/x.txt", "x\n");
             s.fixture.write("a/deeper/y.txt", "y\n");
             fs::create_symlink("x.txt", s.fixture.repo() / "a" / "link");
         },
         false,
         [](Scratch& s) {
             return onDisk(s, "a") + "|" + onDisk(s, "a/x.txt") + "|" + onDisk(s, "a/deeper/y.txt") + "|" +
                    onDisk(s, "a/link");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch s;
        c.setUp(s);
        const std::string statusBefore = s.fixture.gitOK({"status", "--porcelain"});
        const std::string before = c.look(s);
        ASSERT_NE(statusBefore, "");

        waitForTask(c.staged ? s.manager.discardStagedFile(c.path) : s.manager.discardFile(c.path));
        EXPECT_EQ(s.fixture.gitOK({"status", "--porcelain"}), "");
        const std::string discarded = c.look(s);
        EXPECT_NE(discarded, before);
        ASSERT_TRUE(s.history.canUndo());

        waitForTask(s.history.undo(unusedContext()));
        EXPECT_EQ(s.fixture.gitOK({"status", "--porcelain"}), statusBefore);
        EXPECT_EQ(c.look(s), before);

        waitForTask(s.history.redo(unusedContext()));
        EXPECT_EQ(s.fixture.gitOK({"status", "--porcelain"}), "");
        EXPECT_EQ(c.look(s), discarded);
    }
}

// A folder that would go with the discard but holds a repository of its own
// is never removed: the discard stops before git runs.
TEST(WorkingTreeManagerGitTest, AFolderHoldingARepositoryIsNotDiscardedOverAFile) {
    Scratch s;
    s.fixture.commitFile("a", "a file\n", "a");
    fs::remove(s.fixture.repo() / "a");
    fs::create_directories(s.fixture.repo() / "a" / "inner");
    ASSERT_EQ(s.fixture.gitIn(s.fixture.repo() / "a" / "inner", {"init", "-q"}).exitCode, 0);
    try {
        waitForTask(s.manager.discardFile("a"));
        ADD_FAILURE() << "the folder was discarded";
    } catch (const kelvane::GitError& error) {
        EXPECT_EQ(error.kind(), kelvane::GitError::Case::cannotDiscardFolder);
    }
    EXPECT_TRUE(fs::is_directory(s.fixture.repo() / "a" / "inner" / ".git"));
    EXPECT_FALSE(s.history.canUndo());
}

// Files taken from a stash overwrite what the working tree had: the undo puts
// back each file's uncommitted bytes (and takes away a file that was not
// there), and redo takes them from the stash again.
TEST(WorkingTreeManagerGitTest, FilesFromAStashOverEditsAreUndoneAndRedone) {
    Scratch s;
    s.fixture.commitFile("f", "base\n", "base");
    s.fixture.write("f", "stashed\n");
    s.fixture.write("u", "stashed untracked\n");
    s.fixture.gitOK({"stash", "push", "-q", "--include-untracked"});
    const std::string stash = s.fixture.gitOK({"rev-parse", "stash@{0}"}).substr(0, 40);
    s.fixture.write("f", "my edit\n");
    s.fixture.gitOK({"add", "f"});
    s.fixture.write("f", "my unstaged edit\n");
    const std::string indexBefore = s.fixture.gitOK({"ls-files", "--stage", "f"});

    waitForTask(s.manager.restoreFromStash(stash, {"f", "u"}));
    EXPECT_EQ(s.content("f"), "stashed\n");
    EXPECT_EQ(s.content("u"), "stashed untracked\n");
    EXPECT_EQ(s.fixture.gitOK({"ls-files", "--stage", "f"}), indexBefore) << "the index keeps what it had";
    ASSERT_TRUE(s.history.canUndo());

    waitForTask(s.history.undo(unusedContext()));
    EXPECT_EQ(s.content("f"), "my unstaged edit\n");
    EXPECT_EQ(s.content("u"), std::nullopt);
    EXPECT_EQ(s.fixture.gitOK({"ls-files", "--stage", "f"}), indexBefore);

    waitForTask(s.history.redo(unusedContext()));
    EXPECT_EQ(s.content("f"), "stashed\n");
    EXPECT_EQ(s.content("u"), "stashed untracked\n");
    EXPECT_EQ(s.fixture.gitOK({"stash", "list", "--format=%H"}), stash + "\n");
}

// A file written again (in a terminal, say) after a discard or after its undo
// is work the entry never saw: the undo or redo that would write over it
// refuses and leaves it, and the entry stays where it was.
TEST(WorkingTreeManagerGitTest, UndoAndRedoNeverWriteOverLaterEdits) {
    struct Case {
        const char* label;
        std::function<void(Scratch&)> setUp;
        std::function<QCoro::Task<void>(Scratch&)> action;
    };
    const std::vector<Case> cases{
        {"discard a file", [](Scratch& s) { s.fixture.write("f", "mine\n"); },
         [](Scratch& s) { return s.manager.discardFile("f"); }},
        {"discard a staged file",
         [](Scratch& s) {
             s.fixture.write("f", "mine\n");
             s.fixture.gitOK({"add", "f"});
         },
         [](Scratch& s) { return s.manager.discardStagedFile("f"); }},
        {"discard a hunk", [](Scratch& s) { s.fixture.write("f", "mine\n"); },
         [](Scratch& s) -> QCoro::Task<void> {
             const kelvane::WorkingTreeFile file = *s.repo->getWorkingTreeStatus().files().find("f");
             return s.manager.discardHunk(s.repo->getUnstagedDiff(file).at(0), file);
         }},
        {"apply a stashed file",
         [](Scratch& s) {
             s.fixture.write("f", "stashed\n");
             s.fixture.gitOK({"stash", "push", "-q"});
             s.fixture.write("f", "mine\n");
         },
         [](Scratch& s) {
             return s.manager.restoreFromStash(s.fixture.gitOK({"rev-parse", "stash@{0}"}).substr(0, 40), {"f"});
         }},
    };
    for (const Case& c : cases) {
        for (const bool redo : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (redo ? ", then undone; the redo" : "; the undo"));
            Scratch s;
            s.fixture.commitFile("f", "base\n", "base");
            c.setUp(s);
            waitForTask(c.action(s));
            if (redo) waitForTask(s.history.undo(unusedContext()));
            s.fixture.write("f", "later work\n");

            try {
                waitForTask(redo ? s.history.redo(unusedContext()) : s.history.undo(unusedContext()));
                ADD_FAILURE() << "it ran";
            } catch (const UndoError& error) {
                EXPECT_EQ(error.kind(), UndoError::Case::localChangesInTheWay);
            }
            EXPECT_EQ(s.content("f"), "later work\n");
            EXPECT_EQ(s.history.canUndo(), !redo);
            EXPECT_EQ(s.history.canRedo(), redo);
        }
    }
}

namespace {

// Every file git knows, as the index and the disk hold it: path -> (index blob, disk bytes).
std::map<std::string, std::pair<std::string, std::optional<std::string>>> treeState(const Scratch& s) {
    std::map<std::string, std::pair<std::string, std::optional<std::string>>> state;
    const std::string listing = s.fixture.gitOK({"ls-files", "--stage", "-z"});
    for (std::size_t at = 0; at < listing.size();) {
        const std::size_t end = listing.find('\0', at);
        const std::string entry = listing.substr(at, end - at);
        at = end + 1;
        const std::size_t tab = entry.find('\t');
        const std::string path = entry.substr(tab + 1);
        state[path] = {entry.substr(0, tab), s.content(path)};
    }
    return state;
}

std::string blobOf(const Scratch& s, const std::string& content) {
    std::string id = s.fixture.gitOK({"hash-object", "--stdin"}, content);
    while (!id.empty() && id.back() == '\n') id.pop_back();
    return id;
}

}  // namespace

// A name is a name: a file whose name reads as a pathspec pattern or magic,
// or as an option, or that is not UTF-8, is the only file an action touches.
// Its neighbour, a file the pattern would match or the name its bytes would
// read as once repaired, keeps its uncommitted edit and its index entry. The
// action takes the path from the row the list shows, as the screens do.
TEST(WorkingTreeManagerGitTest, EveryActionTakesTheChosenNameLiterally) {
    struct Name {
        std::string chosen;
        std::string neighbour;
    };
    const std::string nfc = "caf\xc3\xa9.txt";
    const std::string nfd = "cafe\xcc\x81.txt";
    const std::vector<Name> names{
        {":x", "x"},          {":(top)y", "y"},
        {"*.txt", "a.txt"},   {"[ab].txt", "a.txt"},
        {"?.md", "a.md"},     {"dir/*", "dir/a"},
        {"-rf", "rf"},        {"--cached", "cached"},
        {"two words", "two"}, {"line\nbreak", "line"},
        {nfc, nfd},           {nfd, nfc},
        {"caf\xe9.txt", "caf\xef\xbf\xbd.txt"}, {"caf\xe8.txt", "caf\xe9.txt"},
    };
    enum class Action { discard, stage, unstage, stashOne, stashSeveral, applyStashedFile, ignore };
    const std::vector<std::pair<Action, const char*>> actions{
        {Action::discard, "discard"},
        {Action::stage, "stage"},
        {Action::unstage, "unstage"},
        {Action::stashOne, "stash one file"},
        {Action::stashSeveral, "stash several"},
        {Action::applyStashedFile, "apply stashed file"},
        {Action::ignore, "ignore"},
    };
    const std::string other = "other.txt";
    for (const auto& name : names) {
        for (const auto& [action, label] : actions) {
            SCOPED_TRACE(std::string(label) + " of '" + name.chosen + "'");
            Scratch s;
            StashManager stashes{s.repo, nullptr};
            for (const std::string& path : {name.chosen, name.neighbour, other}) s.fixture.write(path, "committed\n");
            s.fixture.gitOK({"add", "--all"});
            s.fixture.gitOK({"commit", "-q", "-m", "files"});
            for (const std::string& path : {name.chosen, name.neighbour, other}) s.fixture.write(path, "edit\n");
            if (action == Action::unstage) s.fixture.gitOK({"add", "--all"});
            const std::string committed = blobOf(s, "committed\n");
            const std::string edited = blobOf(s, "edit\n");

            // The row of the chosen file, one of its own beside its neighbour's.
            waitForTask(s.manager.loadWorkingTree());
            const auto& rows = action == Action::unstage ? s.manager.staged() : s.manager.unstaged();
            std::string path;
            for (const GitFile& row : rows) {
                if (row.path() == name.chosen) path = row.path();
            }
            ASSERT_EQ(path, name.chosen);
            EXPECT_TRUE(paths(rows).contains(name.neighbour));

            auto before = treeState(s);
            std::string chosenIndex = committed;
            std::optional<std::string> chosenDisk = "edit\n";
            switch (action) {
                case Action::discard:
                    waitForTask(s.manager.discardFile(path));
                    chosenDisk = "committed\n";
                    break;
                case Action::stage:
                    waitForTask(s.manager.stageFile(path));
                    chosenIndex = edited;
                    break;
                case Action::unstage:
                    waitForTask(s.manager.unstageFile(path));
                    break;
                case Action::stashOne:
                    waitForTask(stashes.stashFile(path, std::nullopt));
                    chosenDisk = "committed\n";
                    break;
                case Action::stashSeveral:
                    waitForTask(stashes.stashFiles({path, other}, std::nullopt));
                    chosenDisk = "committed\n";
                    before[other].second = "committed\n";
                    break;
                case Action::applyStashedFile: {
                    waitForTask(stashes.stashFiles({path, other}, std::nullopt));
                    before = treeState(s);
                    // The name as the stash's file list gives it.
                    const auto stashed = s.repo->getStashedFiles("stash@{0}");
                    const kelvane::CommittedFile* listed = stashed.find(name.chosen);
                    ASSERT_NE(listed, nullptr);
                    waitForTask(stashes.loadStashes());
                    waitForTask(s.manager.restoreFromStash(stashes.stashes().front().id(), {listed->path()}));
                    break;
                }
                case Action::ignore: {
                    // A line break cannot be written in an ignore file; the action refuses.
                    const bool writable = name.chosen.find('\n') == std::string::npos;
                    if (writable) {
                        waitForTask(s.manager.ignore(GitignorePattern::forPath(path)));
                    } else {
                        EXPECT_ANY_THROW(waitForTask(s.manager.ignore(GitignorePattern::forPath(path))));
                    }
                    const std::string ignored =
                        s.fixture.gitOK({"ls-files", "-z", "--cached", "--ignored", "--exclude-standard"});
                    EXPECT_EQ(ignored, writable ? name.chosen + '\0' : std::string());
                    break;
                }
            }
            auto after = treeState(s);
            ASSERT_TRUE(after.contains(name.chosen));
            EXPECT_NE(after[name.chosen].first.find(chosenIndex), std::string::npos) << after[name.chosen].first;
            EXPECT_EQ(after[name.chosen].second, chosenDisk);
            after.erase(name.chosen);
            before.erase(name.chosen);
            EXPECT_EQ(after, before);
            EXPECT_EQ(after.at(name.neighbour).second, "edit\n");

            if (action == Action::discard) {
                // The undo puts back the edit of the file git restored, not of a neighbour.
                ASSERT_TRUE(s.history.canUndo());
                waitForTask(s.history.undo(unusedContext()));
                EXPECT_EQ(s.content(name.chosen), "edit\n");
                EXPECT_EQ(s.content(name.neighbour), "edit\n");
            }
        }
    }
}

}  // namespace working_tree_manager_git_tests
