// The commit detail pane over real git: a root commit and a merge as the
// header and list show them, and a stash's tracked and untracked files
// restored through the pane into the working tree only.
#include "Features/CommitDetail/CommitView.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "DesignSystem/Components/LineStatsView.h"
#include "Features/CommitDetail/CommitHeader.h"
#include "Features/CommitDetail/CommitViewModel.h"
#include "Support/GitFixture.h"
#include "Support/OpenRepositorySession.h"
#include "Support/RecordingFileOpener.h"
#include "Support/TaskWait.h"

#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace commit_detail_git_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

// Drives the commit detail pane over repositories that git commands build on disk. A test first
// writes its history through the fixture, then opens the folder with this struct, which starts the
// session and shows a view on the model. Choosing a commit goes through the session's selection,
// as in use, and the results are read back from the model, the widgets and the working tree. The
// fixture is declared before this struct in each test, so the session is shut down before the
// fixture goes.
struct Open : nemora::testing::OpenRepositorySession {
    explicit Open(const std::filesystem::path& folder) : OpenRepositorySession(folder) {
        start();
        view = std::make_unique<CommitView>(model, session.selection(), opener);
        view->resize(420, 640);
        view->show();
    }
    // The view goes first, while the model and selection it was built on still exist. Events left
    // over from the shutdown are then handled before the members are destroyed.
    ~Open() {
        view.reset();
        session.shutdown();
        drainEvents();
    }

    // Until the commit shows with its counts (they follow the file list).
    bool select(const std::string& id) {
        session.selection().setSelectedCommitId(id);
        // The commit shown before stays until the new one is read, so a non-null commit is not
        // enough and the id must match too. Counts that fail stay pending, so select() then does
        // not report success.
        return processEventsUntil([&] {
            return model.selectedCommit() && model.selectedCommit()->id == id && !model.lineStatsPending();
        });
    }
    // Reads the texts from the list widget's own model, so it checks what the pane lists and not
    // just what the view model holds.
    std::vector<std::string> rows() const {
        std::vector<std::string> result;
        const QAbstractItemModel& shown = *view->fileList().model();
        for (int row = 0; row < shown.rowCount(); ++row) {
            result.push_back(shown.index(row, 0).data(Qt::DisplayRole).toString().toStdString());
        }
        return result;
    }

    nemora::testing::RecordingFileOpener opener;
    // Built from the base's session before the constructor body runs, so the model exists when
    // start() is called.
    CommitViewModel model{session};
    std::unique_ptr<CommitView> view;
};

}  // namespace

TEST(CommitDetailGitTest, ARootCommitShowsItsFilesAndCountsAndAMergeItsFirstParent) {
    GitFixture fixture;
    fixture.write("a.txt", "1\n2\n3\n");
    fixture.write("dir/b.txt", "x\n");
    fixture.gitOK({"add", "."});
    fixture.gitOK({"commit", "-q", "-m", "root"});
    const std::string root = fixture.head();
    fixture.gitOK({"checkout", "-q", "-b", "side"});
    fixture.commitFile("side.txt", "s\n", "side");
    // The merge must run on main: the branch it runs on gives the first parent. Main's own commit
    // keeps that parent distinct from the root.
    fixture.gitOK({"checkout", "-q", "main"});
    const std::string mainline = fixture.commitFile("main.txt", "m\n", "main");
    fixture.gitOK({"merge", "-q", "--no-ff", "--no-edit", "side"});
    const std::string merge = fixture.head();

    Open o(fixture.repo());
    ASSERT_TRUE(o.select(root));
    EXPECT_EQ(o.alerts.shownCount(), 0);
    EXPECT_EQ(o.rows(), (std::vector<std::string>{"a.txt", "dir/b.txt"}));
    // With no parent to compare with, every line counts as added: three in a.txt and one in
    // dir/b.txt give 4, with none removed.
    EXPECT_EQ(o.model.lineStats(), (kelvane::LineStats{4, 0}));
    EXPECT_EQ(o.view->lineStats().stats(), (LineStatsPainter::Stats{4, 0}));
    EXPECT_FALSE(o.view->header().findChild<QWidget*>(QStringLiteral("parentBlock"))->isVisible());

    ASSERT_TRUE(o.select(merge));
    // The files and counts are against the first parent only: main.txt came
    // from there, so the merge did not change it.
    EXPECT_EQ(fixture.gitOK({"diff", "--name-only", merge + "^1", merge}), "side.txt\n");
    EXPECT_EQ(o.rows(), std::vector<std::string>{"side.txt"});
    EXPECT_EQ(o.model.lineStats(), (kelvane::LineStats{1, 0}));
    ASSERT_TRUE(o.view->header().findChild<QWidget*>(QStringLiteral("parentBlock"))->isVisible());
    EXPECT_EQ(o.view->header().findChild<QPushButton*>(QStringLiteral("parentButton"))->text(),
              QString::fromStdString(mainline.substr(0, 7)));

    // The hash button shows 7 characters and copies all of them.
    EXPECT_EQ(o.view->header().findChild<QPushButton*>(QStringLiteral("hashButton"))->text(),
              QString::fromStdString(merge.substr(0, 7)));
    // The copy goes to the real clipboard, which holds the full hash although the button's text is
    // cut to 7.
    QTest::mouseClick(o.view->header().findChild<QPushButton*>(QStringLiteral("hashButton")), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromStdString(merge));

    QTest::mouseClick(o.view->header().findChild<QPushButton*>(QStringLiteral("parentButton")), Qt::LeftButton);
    EXPECT_EQ(o.session.selection().selectedCommitId(), std::optional<std::string>(mainline));
    // The click changes the selection at once but the commit is read later, hence the wait. The
    // merge stays shown meanwhile, so the pointer is not null here.
    ASSERT_TRUE(processEventsUntil([&] { return o.model.selectedCommit()->id == mainline; }));
    EXPECT_EQ(o.rows(), std::vector<std::string>{"main.txt"});
}

TEST(CommitDetailGitTest, AStashsTrackedAndUntrackedFilesComeBackIntoTheWorkingTreeOnly) {
    GitFixture fixture;
    fixture.commitFile("tracked.txt", "old\n", "base");
    fixture.write("tracked.txt", "stashed\n");
    fixture.write("new.txt", "untracked\n");
    // Without --include-untracked git would leave new.txt in the working tree and out of the
    // stash.
    fixture.gitOK({"stash", "push", "-q", "--include-untracked"});
    // rev-parse ends its output with a newline; the first 40 characters are the hash alone.
    const std::string stash = fixture.gitOK({"rev-parse", "stash@{0}"}).substr(0, 40);
    ASSERT_EQ(fixture.read("tracked.txt"), "old\n");
    ASSERT_FALSE(fixture.exists("new.txt"));

    Open o(fixture.repo());
    ASSERT_TRUE(o.select(stash));
    ASSERT_TRUE(o.model.isStashCommit());
    // Git keeps untracked files in a separate third parent of the stash commit, so this list joins
    // two sources, sorted by path.
    ASSERT_EQ(o.rows(), (std::vector<std::string>{"new.txt", "tracked.txt"}));

    // One file through its own menu item...
    waitForTask(o.model.applyStashFile("new.txt"));
    EXPECT_EQ(fixture.read("new.txt"), "untracked\n");
    // Only the named file is restored; the other one in the same stash stays as committed.
    EXPECT_EQ(fixture.read("tracked.txt"), "old\n");
    // Removed so that its return below can only come from the second restore.
    std::filesystem::remove(fixture.repo() / "new.txt");

    // ...then both through the count item of a two-row selection.
    o.view->fileList().selectAll();
    auto items = o.view->contextMenuItems("tracked.txt");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title.arguments, QStringList{QStringLiteral("2")});
    ASSERT_TRUE(items[0].trigger());
    // git creates a file before writing it: wait for the contents, not the name.
    ASSERT_TRUE(processEventsUntil([&] {
        return fixture.exists("new.txt") && fixture.read("new.txt") == "untracked\n" &&
               fixture.read("tracked.txt") == "stashed\n";
    }));
    EXPECT_EQ(o.alerts.shownCount(), 0);
    EXPECT_EQ(fixture.read("new.txt"), "untracked\n");
    EXPECT_EQ(fixture.read("tracked.txt"), "stashed\n");

    // Nothing staged, the entry still there.
    EXPECT_EQ(fixture.gitOK({"status", "--porcelain=v1"}), " M tracked.txt\n?? new.txt\n");
    EXPECT_EQ(fixture.gitOK({"rev-parse", "stash@{0}"}).substr(0, 40), stash);
    const std::string entries = fixture.gitOK({"stash", "list"});
    // The list has one line per entry, so one newline means that nothing was dropped and nothing
    // was pushed.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), '\n'), 1);
}

}  // namespace commit_detail_git_tests
