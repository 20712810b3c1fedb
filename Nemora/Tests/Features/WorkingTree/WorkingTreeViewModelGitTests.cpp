// The working-tree model over real git through a started session: where the
// selection lands after staging and unstaging, what a discard and an outside
// change leave selected, the line counts against git's own, the selection
// sync, and the delete-conflict flow of a stopped merge.
#include "Features/WorkingTree/WorkingTreeViewModel.h"

#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Features/WorkingTree/WorkingTreeCoordinator.h"
#include "Features/WorkingTree/WorkingTreeSelectionSync.h"
#include "Support/GitFixture.h"
#include "Support/OpenRepositorySession.h"
#include "Support/TaskWait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace working_tree_view_model_git_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;
using Rows = WorkingTreeViewModel::RowSet;

namespace {

// A session together with the model and the selection sync under test. Both members are built
// before the constructor body calls start(), so they are in place for the first load.
struct Open : nemora::testing::OpenRepositorySession {
    explicit Open(const std::filesystem::path& folder) : OpenRepositorySession(folder) {
        start();
    }
    // The body runs before the members are destroyed, so the model and the sync still exist while
    // the session shuts down and its last events are handled.
    ~Open() {
        session.shutdown();
        drainEvents();
    }

    const WorkingTreeManager& tree() const { return session.context().workingTreeManager(); }

    // Returns a copy, because a reload may replace the lists the row came from. A path that is not
    // listed throws, which gtest reports as a failure of the test.
    GitFile row(const std::string& path, bool stagedSide) const {
        const auto& list = stagedSide ? tree().staged() : tree().unstaged();
        auto found = std::find_if(list.begin(), list.end(), [&](const GitFile& f) { return f.path() == path; });
        if (found == list.end()) throw std::runtime_error("no row for " + path);
        return *found;
    }

    std::optional<std::string> selectedFileId() const {
        const auto& file = session.selection().selectedFile();
        return file ? std::optional<std::string>(file->id()) : std::nullopt;
    }

    // Until the condition holds with no event work left.
    bool settle(const std::function<bool()>& condition) {
        // The condition can hold for a moment in the middle of a reload, so it must hold while the
        // coordinator is idle too. Gives false when the time runs out.
        return processEventsUntil([&] { return condition() && !model.coordinator().isBusy(); });
    }

    // Declared before the sync, which refers to it; members are destroyed in reverse order, so the
    // sync goes first.
    WorkingTreeViewModel model{session};
    WorkingTreeSelectionSync sync{model, session.selection()};
};

// The numbers start at 1, so name(3) is "f3.txt", the third row of a list made by changedFiles().
std::string name(int index) { return "f" + std::to_string(index) + ".txt"; }

// Files f1..fN committed, then changed; staged too when `staged`.
void changedFiles(GitFixture& git, int count, bool staged) {
    // All files go into one commit, so afterwards each has exactly one changed line and sits on
    // one side only, staged or unstaged.
    for (int i = 1; i <= count; ++i) git.write(name(i), "base\n");
    git.gitOK({"add", "-A"});
    git.gitOK({"commit", "-q", "-m", "base"});
    for (int i = 1; i <= count; ++i) git.write(name(i), "changed\n");
    if (staged) git.gitOK({"add", "-A"});
}

// Rows are numbered as they stood before the action. The row after the moved file takes its place;
// the last row falls back to the one before it; an emptied list selects nothing.
TEST(WorkingTreeViewModelGitTest, StagingOrUnstagingAFileSelectsTheRowThatTakesItsPlace) {
    struct Case {
        std::string name;
        bool stagedSide;  // the files start staged and one is unstaged
        int count;
        int selected;  // 1-based
        int mutated;
        // The number the file had before the action, not its new position. None means that no row
        // is left to select.
        std::optional<int> expected;
    };
    // Staging f2 of f1 to f4 selects f3, and staging f3 of three selects f2. In the fourth case f1
    // is selected but f3 is staged, and the selection goes to f4: it follows the moved file, not
    // the row selected before.
    const std::vector<Case> cases{
        {"stage the 2nd of 4", false, 4, 2, 2, 3},
        {"stage the last of 3", false, 3, 3, 3, 2},
        {"stage the only one", false, 1, 1, 1, std::nullopt},
        {"stage a row that is not selected", false, 4, 1, 3, 4},
        {"unstage the 2nd of 4", true, 4, 2, 2, 3},
        {"unstage the last of 3", true, 3, 3, 3, 2},
        {"unstage the only one", true, 1, 1, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GitFixture git;
        changedFiles(git, c.count, c.stagedSide);
        Open open(git.repo());
        // Looks the row up in the list the files start in. It works for the moved file only before
        // the action, since the file has left that list afterwards.
        const auto side = [&](int index) { return open.row(name(index), c.stagedSide); };
        open.model.setSelectedRow(side(c.selected).id());
        ASSERT_EQ(open.selectedFileId(), side(c.selected).id());

        auto action = c.stagedSide ? open.model.unstageFile(side(c.mutated), AnalyticsSource::button)
                                   : open.model.stageFile(side(c.mutated), AnalyticsSource::button);
        waitForTask(std::move(action));

        // A row id is the path plus its side, such as "f3.txt::unstaged", so the same file has
        // different ids in the two lists.
        const std::string suffix = c.stagedSide ? "::staged" : "::unstaged";
        const std::optional<std::string> expected =
            c.expected ? std::optional<std::string>(name(*c.expected) + suffix) : std::nullopt;
        // The shorter list alone is not enough, as the selection may move later than the list.
        // Waiting for both keeps the checks below from running too early.
        ASSERT_TRUE(open.settle([&] {
            const auto& list = c.stagedSide ? open.tree().staged() : open.tree().unstaged();
            return static_cast<int>(list.size()) == c.count - 1 && open.model.selectedRow() == expected;
        })) << "selected: " << open.model.selectedRow().value_or("none");
        // The moved file now sits in the other list but must not be selected there.
        EXPECT_TRUE((c.stagedSide ? open.model.selectedUnstagedRows() : open.model.selectedStagedRows()).empty());
        EXPECT_EQ(open.model.hasSelectedRows(), expected.has_value());
        EXPECT_EQ(open.selectedFileId(), expected);
        EXPECT_EQ(open.alerts.shownCount(), 0);
    }
}

// The file has two hunks and only one moves, so it is listed on both sides afterwards. Its row on
// the first side is still there, and the selection must not jump as it does when a whole file
// moves.
TEST(WorkingTreeViewModelGitTest, StagingOrUnstagingOneHunkOfAFileThatKeepsOthersKeepsItsRow) {
    for (const bool unstaging : {false, true}) {
        SCOPED_TRACE(unstaging ? "unstage a hunk" : "stage a hunk");
        GitFixture git;
        std::string base;
        // Twenty lines keep the edits of the first and last line far enough apart. With git's
        // three lines of context around each, they form two hunks and not one.
        for (int i = 1; i <= 20; ++i) base += "line " + std::to_string(i) + "\n";
        git.commitFile("many.txt", base, "base");
        git.commitFile("other.txt", "other\n", "other");
        std::string changed = base;
        changed.replace(0, 6, "LINE 1");
        changed.replace(changed.find("line 20"), 7, "LINE 20");
        git.write("many.txt", changed);
        // A second row in the same list, so that a selection that wrongly moves on has somewhere
        // to go.
        git.write("other.txt", "changed\n");
        if (unstaging) git.gitOK({"add", "-A"});
        Open open(git.repo());
        const GitFile file = open.row("many.txt", unstaging);
        open.model.setSelectedRow(file.id());

        const auto& wtFile = *file.workingTreeFile();
        const auto hunks = unstaging ? open.session.context().repository()->getStagedDiff(wtFile)
                                     : open.session.context().repository()->getUnstagedDiff(wtFile);
        // With a single hunk the whole file would move to the other side, and the test would check
        // a different case.
        ASSERT_EQ(hunks.size(), 2u);
        bool published = false;
        // Connected before the action starts, so a fast reload is not missed. The list keeps its
        // length and the selection should not change, so this signal is the only sign that the
        // reload has happened.
        const auto publishing = QObject::connect(&open.tree(), &WorkingTreeManager::contentPublished,
                                                 [&published] { published = true; });
        auto action = unstaging ? open.session.actions().unstageHunk(hunks.front(), wtFile, AnalyticsSource::button)
                                : open.session.actions().stageHunk(hunks.front(), wtFile, AnalyticsSource::button);
        ASSERT_TRUE(waitForTask(std::move(action)));

        ASSERT_TRUE(open.settle([&] { return published; }));
        // The lambda writes to a local variable, so the connection must end before that variable
        // does.
        QObject::disconnect(publishing);
        EXPECT_EQ(open.model.selectedRow(), file.id());
        EXPECT_EQ(open.selectedFileId(), file.id());
    }
}

TEST(WorkingTreeViewModelGitTest, StagingSeveralFilesClearsBothSelections) {
    GitFixture git;
    changedFiles(git, 4, false);
    // Puts f4 on the staged side, which leaves f1 to f3 unstaged, so both lists have a row to
    // select.
    git.gitOK({"add", name(4)});
    Open open(git.repo());
    // The order matters: a single selected row clears the other list, while two rows leave it
    // alone. Selecting the two unstaged rows second therefore keeps f4 selected.
    open.model.setSelectedStagedRows({open.row(name(4), true).id()});
    open.model.setSelectedUnstagedRows({open.row(name(1), false).id(), open.row(name(2), false).id()});
    ASSERT_FALSE(open.model.selectedStagedRows().empty()) << "a multi-selection leaves the other list";

    const std::vector<GitFile> files{open.row(name(1), false), open.row(name(2), false)};
    waitForTask(open.model.stageFiles(files, AnalyticsSource::contextMenu));

    // Three staged files are f4 and the two just added. f3 is still unstaged, but unlike after
    // staging one file, no next row is selected.
    ASSERT_TRUE(open.settle([&] { return open.tree().staged().size() == 3 && !open.model.hasSelectedRows(); }));
    EXPECT_EQ(open.selectedFileId(), std::nullopt);
}

// git's own count: diff --numstat HEAD, plus every line of the untracked files.
kelvane::LineStats gitLineStats(const GitFixture& git) {
    // The expected numbers come from git itself and not from the code under test.
    kelvane::LineStats stats;
    // The comparison with HEAD covers staged and unstaged edits in one go. Each output line is
    // split at blanks into added, removed and path, so this works for text files whose paths
    // contain no blanks; a binary file shows "-" and would make stoll throw.
    std::istringstream numstat(git.gitOK({"diff", "--numstat", "HEAD"}));
    for (std::string added, removed, path; numstat >> added >> removed >> path;) {
        stats.added += std::stoll(added);
        stats.removed += std::stoll(removed);
    }
    // Git's diff leaves untracked files out, so their lines are added here. Counting line ends
    // means that a last line without one would not count.
    std::istringstream untracked(git.gitOK({"ls-files", "--others", "--exclude-standard"}));
    for (std::string path; std::getline(untracked, path);) {
        const std::string text = git.read(path);
        stats.added += std::count(text.begin(), text.end(), '\n');
    }
    return stats;
}

TEST(WorkingTreeViewModelGitTest, ADiscardReloadsAndRecountsAndKeepsTheSelectionAsGitCountsIt) {
    GitFixture git;
    git.commitFile("a.txt", "1\n2\n3\n", "a");
    git.commitFile("b.txt", "1\n2\n", "b");
    git.commitFile("gone.txt", "x\ny\n", "gone");
    git.write("a.txt", "1\nTWO\n3\n4\n");
    git.write("b.txt", "1\n2\n3\n4\n5\n");
    // Five lines are staged, then the working copy is cut to one. The file is listed on both
    // sides, but against HEAD it counts as one removed line, not as the three staged additions.
    git.gitOK({"add", "b.txt"});
    git.write("b.txt", "1\n");
    std::filesystem::remove(git.repo() / "gone.txt");
    git.write("new.txt", "n1\nn2\nn3\n");
    Open open(git.repo());

    const kelvane::LineStats expected = gitLineStats(git);
    // The untracked file alone gives 3, so a higher number shows that the tracked changes were
    // counted too.
    ASSERT_GT(expected.added, 3);
    // Nothing is returned to wait on, so the model's numbers are polled until they match.
    open.model.refreshLineStats();
    ASSERT_TRUE(processEventsUntil([&] { return open.model.lineStats() == expected; }))
        << open.model.lineStats().added << "/" << open.model.lineStats().removed;

    const GitFile kept = open.row("b.txt", false);
    open.model.setSelectedRow(kept.id());
    waitForTask(open.model.discardFile(open.row("a.txt", false), AnalyticsSource::contextMenu));
    const kelvane::LineStats afterDiscard = gitLineStats(git);
    // If the counts were the same before and after, the wait below could pass on the old numbers.
    ASSERT_NE(afterDiscard, expected);
    ASSERT_TRUE(open.settle([&] {
        const auto& list = open.tree().unstaged();
        const bool reloaded = std::none_of(list.begin(), list.end(), [](const GitFile& f) { return f.path() == "a.txt"; });
        return reloaded && open.model.lineStats() == afterDiscard;
    }));
    EXPECT_EQ(open.model.selectedRow(), kept.id());
    EXPECT_EQ(open.selectedFileId(), kept.id());
    EXPECT_EQ(open.alerts.shownCount(), 0);
}

// Git changes the files behind the model's back here. Unlike after staging in the app, no
// neighbour takes the place of a vanished row.
TEST(WorkingTreeViewModelGitTest, AReloadThatRemovesTheSelectedFilePrunesItAndClearsTheSelectedFile) {
    GitFixture git;
    changedFiles(git, 3, false);
    Open open(git.repo());
    const std::string first = open.row(name(1), false).id();
    const std::string second = open.row(name(2), false).id();

    // A single row: pruned, and the selected file follows.
    open.model.setSelectedRow(second);
    // Restores f2 outside the model, so the model learns of it only through the explicit reload.
    git.gitOK({"checkout", "--", name(2)});
    waitForTask(open.model.loadWorkingTree());
    EXPECT_TRUE(open.model.selectedUnstagedRows().empty());
    EXPECT_EQ(open.selectedFileId(), std::nullopt);

    // A multi-selection keeps the rows still listed.
    const std::string third = open.row(name(3), false).id();
    // With two rows selected there is no selected file. Once f3 is gone only f1 is left, and as a
    // single row it becomes the selected file again.
    open.model.setSelectedUnstagedRows({first, third});
    git.gitOK({"checkout", "--", name(3)});
    waitForTask(open.model.loadWorkingTree());
    EXPECT_EQ(open.model.selectedUnstagedRows(), Rows{first});
    EXPECT_EQ(open.selectedFileId(), first);
}

// One user gesture per step, applied in order; each signal that should fire
// fires exactly once, the others not at all.
TEST(WorkingTreeViewModelGitTest, TheSelectionSyncKeepsListsAndSelectedFileInStep) {
    GitFixture git;
    changedFiles(git, 5, false);
    // Gives both lists rows, f1 to f3 unstaged and f4 and f5 staged. No step changes files, so the
    // ids taken below stay valid throughout.
    git.gitOK({"add", name(4), name(5)});
    Open open(git.repo());
    auto& model = open.model;
    auto& selection = open.session.selection();
    const std::string u1 = open.row(name(1), false).id();
    const std::string u2 = open.row(name(2), false).id();
    const std::string u3 = open.row(name(3), false).id();
    const std::string s4 = open.row(name(4), true).id();
    const std::string s5 = open.row(name(5), true).id();
    const GitFile committedFile = GitFile::committed(kelvane::CommittedFile("c.txt", kelvane::GitChangeType::added()));

    // A step starts from the selection the step before it left, so steps cannot be reordered or
    // removed without changing the expectations of those after them.
    struct Step {
        std::string name;
        std::function<void()> act;
        Rows unstaged;
        Rows staged;
        std::optional<std::string> selectedFile;
        // unstaged set, staged set, selected row, selected file
        std::vector<int> notified;
    };
    // Clicking s4 after u1 clears one list and fills the other, yet the selected row and file each
    // change once: 1, 1, 1, 1. The first ghost id is set, matches no file and clears the shown
    // file, which in turn drops the row: 2, 0, 2, 1. With no file shown there is nothing to clear,
    // so the second ghost id stays: 1, 0, 1, 0.
    const std::vector<Step> steps{
        {"click an unstaged row", [&] { model.setSelectedUnstagedRows({u1}); }, {u1}, {}, u1, {1, 0, 1, 1}},
        {"click a staged row", [&] { model.setSelectedStagedRows({s4}); }, {}, {s4}, s4, {1, 1, 1, 1}},
        {"two unstaged rows at once", [&] { model.setSelectedUnstagedRows({u1, u2}); }, {u1, u2}, {s4},
         std::nullopt, {1, 0, 1, 1}},
        {"a commit's file shown", [&] { selection.setSelectedFile(committedFile); }, {u1, u2}, {s4},
         committedFile.id(), {0, 0, 0, 1}},
        {"the file dropped keeps a multi-selection", [&] { selection.deselectFile(); }, {u1, u2}, {s4}, std::nullopt,
         {0, 0, 0, 1}},
        {"a single unstaged row again", [&] { model.setSelectedUnstagedRows({u3}); }, {u3}, {}, u3, {1, 1, 1, 1}},
        {"the file dropped drops a single row", [&] { selection.deselectFile(); }, {}, {}, std::nullopt,
         {1, 0, 1, 1}},
        {"click another staged row", [&] { model.setSelectedStagedRows({s5}); }, {}, {s5}, s5, {0, 1, 1, 1}},
        {"selecting a commit drops it", [&] { selection.setSelectedCommitId(git.head()); }, {}, {}, std::nullopt,
         {0, 1, 1, 1}},
        {"a row listed nowhere is ignored", [&] { model.setSelectedRow("ghost.txt::unstaged"); }, {}, {},
         std::nullopt, {0, 0, 0, 0}},
        {"click an unstaged row once more", [&] { model.setSelectedUnstagedRows({u2}); }, {u2}, {}, u2, {1, 0, 1, 1}},
        // The cleared file then drops the single row, which ends the round.
        {"a row id that matches no file", [&] { model.setSelectedUnstagedRows({"ghost.txt::unstaged"}); }, {}, {},
         std::nullopt, {2, 0, 2, 1}},
        {"a row id that matches no file, none shown", [&] { model.setSelectedUnstagedRows({"ghost.txt::unstaged"}); },
         {"ghost.txt::unstaged"}, {}, std::nullopt, {1, 0, 1, 0}},
        {"the same set again", [&] { model.setSelectedUnstagedRows({"ghost.txt::unstaged"}); },
         {"ghost.txt::unstaged"}, {}, std::nullopt, {0, 0, 0, 0}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // New spies for each step, so the counts hold only what this step caused.
        QSignalSpy unstagedSpy(&model, &WorkingTreeViewModel::selectedUnstagedRowsChanged);
        QSignalSpy stagedSpy(&model, &WorkingTreeViewModel::selectedStagedRowsChanged);
        QSignalSpy rowSpy(&model, &WorkingTreeViewModel::selectedRowChanged);
        QSignalSpy fileSpy(&selection, &RepositorySelectionController::selectedFileChanged);
        step.act();
        EXPECT_EQ(model.selectedUnstagedRows(), step.unstaged);
        EXPECT_EQ(model.selectedStagedRows(), step.staged);
        EXPECT_EQ(open.selectedFileId(), step.selectedFile);
        // The order has to match the notified field: unstaged set, staged set, selected row,
        // selected file.
        EXPECT_EQ((std::vector<int>{static_cast<int>(unstagedSpy.count()), static_cast<int>(stagedSpy.count()),
                                    static_cast<int>(rowSpy.count()), static_cast<int>(fileSpy.count())}),
                  step.notified);
    }
}

// main changed m.txt and c.txt, the merged branch deleted m.txt and changed
// c.txt: a modify/delete conflict (deleted by them) beside a content one.
void stoppedMerge(GitFixture& git) {
    // Both files need a common base version. For m.txt the index then holds the base and our
    // version but none from the other branch, which is what makes it deleted by them.
    git.commitFile("m.txt", "base\n", "base m");
    git.commitFile("c.txt", "base\n", "base c");
    git.gitOK({"checkout", "-q", "-b", "other"});
    // The removal is staged here and goes into the same commit as the change to c.txt.
    git.gitOK({"rm", "-q", "m.txt"});
    git.write("c.txt", "theirs\n");
    git.gitOK({"commit", "-q", "-am", "theirs"});
    git.gitOK({"checkout", "-q", "main"});
    git.write("m.txt", "ours\n");
    git.write("c.txt", "ours\n");
    git.gitOK({"commit", "-q", "-am", "ours"});
    // A stopped merge exits with an error, so success would mean there is no conflict to test.
    EXPECT_NE(git.git({"merge", "other"}).exitCode, 0);
}

// Selecting the file raises the alert in place of opening it. Each answer then has to leave the
// index without a conflict for m.txt, and the matching content, or no file, on disk.
TEST(WorkingTreeViewModelGitTest, AModifyDeleteConflictRaisesTheAlertAndEachAnswerResolvesIt) {
    struct Case {
        std::string name;
        DeleteConflictChoice choice;
        std::optional<std::string> content;  // none: the file is gone
    };
    // Keeping gives main's "ours", deleting follows the merged branch, and keeping the base
    // returns to "base", the text from before the branches parted.
    const std::vector<Case> cases{
        {"keep", DeleteConflictChoice::keepModified, "ours\n"},
        {"delete", DeleteConflictChoice::deleteFile, std::nullopt},
        {"keep the base", DeleteConflictChoice::keepBase, "base\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GitFixture git;
        stoppedMerge(git);
        Open open(git.repo());
        ASSERT_TRUE(open.model.hasUnmergedFiles());
        const GitFile conflicted = open.row("m.txt", false);
        open.model.setSelectedRow(conflicted.id());
        // Whether the other side deleted the file has to be looked up first, so the alert comes
        // some time after the selection.
        ASSERT_TRUE(processEventsUntil([&] { return open.model.showDeleteConflictAlert(); }));
        EXPECT_EQ(open.model.deleteConflictKind(), ConflictKind::deletedByThem);
        EXPECT_EQ(open.model.pendingDeleteConflictFile(), conflicted);
        EXPECT_EQ(open.selectedFileId(), std::nullopt) << "the alert asks before the file opens";

        waitForTask(open.model.resolveDeleteConflict(c.choice, AnalyticsSource::button));
        EXPECT_EQ(open.model.pendingDeleteConflictFile(), std::nullopt);
        EXPECT_FALSE(open.model.hasSelectedRows());
        // Lists unmerged index entries. It is limited to m.txt because c.txt is still in conflict
        // and would be listed too.
        EXPECT_EQ(git.gitOK({"ls-files", "-u", "--", "m.txt"}), "");
        EXPECT_EQ(git.exists("m.txt"), c.content.has_value());
        if (c.content) {
            EXPECT_EQ(git.read("m.txt"), *c.content);
            // Reads the resolved entry of the index, which a file in conflict does not have. So
            // the answer must have staged the content, not only written it to disk.
            EXPECT_EQ(git.gitOK({"show", ":m.txt"}), *c.content);
        }
        EXPECT_EQ(open.alerts.shownCount(), 0);
    }
}

// Both sides changed c.txt and neither deleted it, so there is nothing to ask and the file opens
// as the selected one.
TEST(WorkingTreeViewModelGitTest, AContentConflictBecomesTheSelectedFile) {
    GitFixture git;
    stoppedMerge(git);
    Open open(git.repo());
    const GitFile conflicted = open.row("c.txt", false);
    open.model.setSelectedRow(conflicted.id());
    // The file is not selected at once, since the check for a deleted side comes first.
    ASSERT_TRUE(processEventsUntil([&] { return open.selectedFileId() == conflicted.id(); }));
    EXPECT_FALSE(open.model.showDeleteConflictAlert());
    EXPECT_EQ(open.model.pendingDeleteConflictFile(), std::nullopt);
}

}  // namespace

}  // namespace working_tree_view_model_git_tests
