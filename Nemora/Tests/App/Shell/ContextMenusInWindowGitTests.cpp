// Every list with a menu, in the main window beside a wide sidebar: a right
// click and the menu key, on the first, a middle and the last row, each open
// that row's menu, as the item chosen from it shows by what it acts on.
// Qt places the menu key's event by the current row in the viewport's
// coordinates but maps it from the view's, so reading it as a pointer's
// position lands on another row (or none).
#include "App/Shell/GitWindowWorld.h"

#include "Core/Git/RepositoryEventRouter.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Utilities/Localized.h"
#include "Features/CommitDetail/CommitView.h"
#include "Features/CommitList/CommitTableModel.h"
#include "Features/CommitList/CommitTableView.h"
#include "Features/Sidebar/SidebarRow.h"
#include "Features/Sidebar/SidebarTreeModel.h"
#include "Features/Sidebar/SidebarTreeView.h"
#include "Features/Sidebar/SidebarView.h"
#include "Features/WorkingTree/FileListPanel.h"
#include "Support/ContextMenuPicking.h"
#include "Support/NamedChild.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace context_menus_in_window_git_tests {

using namespace nemora;
using namespace nemora::testing;
using Kind = SidebarRow::Kind;

namespace {

QString text(const char* key) { return LocalizedKey(QString::fromLatin1(key)).content; }

template <typename View>
View* shown(MainWindow& window, const std::function<bool(View*)>& wanted = {}) {
    for (View* view : window.findChildren<View*>()) {
        if (view->isVisible() && (!wanted || wanted(view))) return view;
    }
    return nullptr;
}

// The rows of one sidebar section that are of `kind`.
std::vector<QModelIndex> sidebarRows(SidebarTreeView& tree, SidebarSection section, Kind kind) {
    auto* model = static_cast<SidebarTreeModel*>(tree.model());
    std::vector<QModelIndex> rows;
    for (int top = 0; top < model->rowCount(); ++top) {
        const QModelIndex header = model->index(top, 0);
        const SidebarRow* row = model->row(header);
        if (!row || row->kind != Kind::section || row->section != section) continue;
        tree.expand(header);
        for (int child = 0; child < model->rowCount(header); ++child) {
            const QModelIndex index = model->index(child, 0, header);
            if (model->row(index) && model->row(index)->kind == kind) rows.push_back(index);
        }
    }
    return rows;
}

// First, middle and last.
template <typename Item>
std::vector<Item> ends(const std::vector<Item>& all) {
    if (all.size() < 3) return all;
    return {all.front(), all[all.size() / 2], all.back()};
}

enum class Opening { rightClick, menuKey };

::testing::AssertionResult openOn(QAbstractItemView& view, const QModelIndex& index, Opening how) {
    closeMenus();
    return how == Opening::rightClick ? rightClickRow(view, index) : menuKeyOnRow(view, index);
}

const char* nameOf(Opening how) { return how == Opening::rightClick ? "right click" : "menu key"; }

// Chooses `item` and returns what it put on the clipboard.
QString copiedBy(const QString& item) {
    QGuiApplication::clipboard()->clear();
    if (!chooseFromMenu({item})) return QStringLiteral("(no %1)").arg(item);
    return QGuiApplication::clipboard()->text();
}

}  // namespace

class ContextMenusInWindowGitTest : public ::testing::Test {
protected:
    kelvane::testing::GitFixture git;
};

// History, commit detail and the sidebar's branches, tags, stashes and
// workspaces, over a clean tree.
TEST_F(ContextMenusInWindowGitTest, EveryListsMenuIsTheRowsTheUserSees) {
    std::vector<std::string> hashes;  // newest first, as the history shows them
    for (int n = 1; n <= 7; ++n) {
        const std::string name = "f" + std::to_string(n) + ".txt";
        git.commitFile(name, "one\n", "commit " + std::to_string(n));
        hashes.insert(hashes.begin(), git.head());
        if (n <= 3) git.gitOK({"tag", "t" + std::to_string(n)});
    }
    for (const char* branch : {"b-one", "b-three", "b-two"}) git.gitOK({"branch", branch, "HEAD~6"});
    const std::vector<std::string> stashedFiles{"f1.txt", "f2.txt", "f3.txt"};

    GitWindowWorld world(git);
    world.open();
    world.w.addFolder(QStringLiteral("second"));
    world.w.addFolder(QStringLiteral("third"));
    MainWindow& window = *world.window;

    // History.
    auto* history = shown<CommitTableView>(window);
    ASSERT_TRUE(history);
    auto* commits = dynamic_cast<CommitTableModel*>(history->model());
    ASSERT_TRUE(commits);
    ASSERT_TRUE(processEventsUntil([&] { return commits->rowCount() == 7; }));
    ASSERT_EQ(commits->row(0).id(), hashes.front());
    for (const Opening how : {Opening::rightClick, Opening::menuKey}) {
        for (const int row : {0, 3, 6}) {
            SCOPED_TRACE(std::string("history row ") + std::to_string(row) + " by " + nameOf(how));
            // On the message: a chip in the branch column has its own menu.
            const int message = commits->columnOf(CommitTableModel::Column::message);
            ASSERT_TRUE(openOn(*history, commits->index(row, message), how));
            EXPECT_EQ(copiedBy(text("contextMenu.shared.copyCommitSha")).toStdString(), commits->row(row).id());
        }
    }

    // The commit detail's files: a commit of three.
    git.write("a.txt", "a\n");
    git.write("b.txt", "b\n");
    git.write("c.txt", "c\n");
    git.gitOK({"add", "--", "a.txt", "b.txt", "c.txt"});
    git.gitOK({"commit", "-q", "-m", "three files"});
    world.session().uiState().setShowWorkingTreeView(false);
    world.session().selection().setSelectedCommitId(git.head());
    CommitView* detail = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        detail = shown<CommitView>(
            window, [](CommitView* view) { return view->fileList().model() && view->fileList().model()->rowCount() == 3; });
        return detail != nullptr;
    }));
    drainEvents();
    for (const Opening how : {Opening::rightClick, Opening::menuKey}) {
        for (const int row : {0, 1, 2}) {
            SCOPED_TRACE(std::string("commit detail row ") + std::to_string(row) + " by " + nameOf(how));
            QListView& files = detail->fileList();
            ASSERT_TRUE(openOn(files, files.model()->index(row, 0), how));
            const QString copied = copiedBy(text("contextMenu.file.copyPath"));
            EXPECT_TRUE(copied.endsWith(QStringLiteral("/") + QStringLiteral("abc")[row] + QStringLiteral(".txt")))
                << copied.toStdString();
        }
    }

    // The sidebar, with stashes made now: the history lists them as rows too.
    for (const std::string& file : stashedFiles) {
        git.write(file, "stashed " + file + "\n");
        git.gitOK({"stash", "push", "-q", "-m", file});
    }
    auto* sidebar = shown<SidebarView>(window);
    ASSERT_TRUE(sidebar);
    SidebarTreeView& tree = *sidebar->treeView();
    auto* model = static_cast<SidebarTreeModel*>(tree.model());
    // The window's clock is the test's: the watcher's quiet period passes when it moves.
    ASSERT_TRUE(processEventsUntil([&] {
        world.w.clock.advance(std::chrono::seconds(1));
        return sidebarRows(tree, SidebarSection::local, Kind::branch).size() == 4 &&
               sidebarRows(tree, SidebarSection::tags, Kind::tag).size() == 3 &&
               sidebarRows(tree, SidebarSection::stashes, Kind::stash).size() == 3 &&
               sidebarRows(tree, SidebarSection::workspaces, Kind::workspace).size() == 3;
    }));
    drainEvents();
    // Closing is the coordinator's; here only which workspace is asked for counts.
    QObject::disconnect(sidebar, &SidebarView::workspaceCloseRequested, nullptr, nullptr);
    QSignalSpy closes(sidebar, &SidebarView::workspaceCloseRequested);

    for (const Opening how : {Opening::rightClick, Opening::menuKey}) {
        for (const QModelIndex& index : ends(sidebarRows(tree, SidebarSection::local, Kind::branch))) {
            const QString name = QString::fromStdString(model->row(index)->ref->name);
            SCOPED_TRACE("branch " + name.toStdString() + " by " + nameOf(how));
            ASSERT_TRUE(openOn(tree, index, how));
            EXPECT_EQ(copiedBy(text("contextMenu.shared.copyBranchName")), name);
        }
        for (const QModelIndex& index : ends(sidebarRows(tree, SidebarSection::tags, Kind::tag))) {
            const QString name = QString::fromStdString(model->row(index)->ref->name);
            SCOPED_TRACE("tag " + name.toStdString() + " by " + nameOf(how));
            ASSERT_TRUE(openOn(tree, index, how));
            EXPECT_EQ(copiedBy(text("contextMenu.tag.copyName")), name);
        }
        for (const QModelIndex& index : ends(sidebarRows(tree, SidebarSection::workspaces, Kind::workspace))) {
            const QString name = model->row(index)->workspace->name;
            SCOPED_TRACE("workspace " + name.toStdString() + " by " + nameOf(how));
            ASSERT_TRUE(openOn(tree, index, how));
            closes.clear();
            ASSERT_TRUE(chooseFromMenu({text("sidebar.workspace.close")}));
            ASSERT_EQ(closes.size(), 1);
            EXPECT_EQ(closes[0][0].value<Workspace>().name, name);
        }
    }
    // A stash applied writes its file back: the menu was that stash's.
    const auto stashes = sidebarRows(tree, SidebarSection::stashes, Kind::stash);
    ASSERT_EQ(stashes.size(), 3u);
    const std::vector<std::pair<int, Opening>> stashSteps{
        {0, Opening::rightClick}, {1, Opening::menuKey}, {2, Opening::rightClick}, {2, Opening::menuKey}, {0, Opening::menuKey}};
    for (const auto& [position, how] : stashSteps) {
        const QModelIndex index = sidebarRows(tree, SidebarSection::stashes, Kind::stash)[static_cast<std::size_t>(position)];
        // Each stash's message names its file.
        const std::string message = model->row(index)->stash->message;
        const std::string file = message.substr(message.size() - std::string("f1.txt").size());
        ASSERT_TRUE(std::find(stashedFiles.begin(), stashedFiles.end(), file) != stashedFiles.end()) << message;
        SCOPED_TRACE("stash of " + file + " by " + nameOf(how));
        ASSERT_TRUE(openOn(tree, index, how));
        const qsizetype ended = world.w.analytics->count(QStringLiteral("git_operation_completed")) +
                                world.w.analytics->count(QStringLiteral("git_operation_failed"));
        ASSERT_TRUE(chooseFromMenu({text("contextMenu.stash.apply")}));
        // The apply has ended (its refresh too) before the test puts the file back.
        ASSERT_TRUE(processEventsUntil([&] {
            return world.w.analytics->count(QStringLiteral("git_operation_completed")) +
                       world.w.analytics->count(QStringLiteral("git_operation_failed")) >
                   ended;
        }));
        EXPECT_EQ(git.read(file), "stashed " + file + "\n") << "alert: " << world.w.takeAlert().toStdString();
        // The window may still hold the index lock a moment for its status read.
        ASSERT_TRUE(processEventsUntil([&] { return git.git({"checkout", "-q", "--", "."}).exitCode == 0; }));
        ASSERT_TRUE(processEventsUntil([&] { return git.gitOK({"--no-optional-locks", "status", "--porcelain"}).empty(); }));
        drainEvents();
    }
    closeMenus();
}

// Both working-tree lists, by both ways in.
TEST_F(ContextMenusInWindowGitTest, TheWorkingTreeListsAnswerOnTheRowTheUserSees) {
    const std::vector<std::string> names{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"};
    for (const std::string& name : names) git.commitFile(name, "one\n", name);
    for (const std::string& name : names) git.write(name, "two\n");
    git.gitOK({"add", "--", "a.txt", "b.txt", "c.txt"});
    GitWindowWorld world(git);
    world.open();
    world.session().selection().showWorkingTreeIfNeeded();
    const auto list = [&](FilesPanel panel) {
        return shown<FileListPanel>(*world.window, [panel](FileListPanel* candidate) {
            return candidate->configuration().panel == panel && candidate->model()->rowCount() == 3;
        });
    };
    ASSERT_TRUE(processEventsUntil([&] { return list(FilesPanel::staged) && list(FilesPanel::unstaged); }));
    drainEvents();
    for (const FilesPanel panel : {FilesPanel::staged, FilesPanel::unstaged}) {
        FileListPanel& files = *list(panel);
        for (const Opening how : {Opening::rightClick, Opening::menuKey}) {
            for (const int row : {0, 1, 2}) {
                const std::string path = files.files().at(static_cast<std::size_t>(row)).path();
                SCOPED_TRACE(path + " by " + nameOf(how));
                // One row at a time: a selection of several would give the selection's menu.
                files.clearSelection();
                ASSERT_TRUE(openOn(files, files.model()->index(row, 0), how));
                const QString copied = copiedBy(text("contextMenu.file.copyPath"));
                EXPECT_TRUE(copied.endsWith(QString::fromStdString("/" + path))) << copied.toStdString();
            }
        }
    }
}

// With the keyboard alone: Tab from the filter reaches the list, the arrows
// walk it, Return does what a click does and the menu key opens the row's menu.
TEST_F(ContextMenusInWindowGitTest, TheSidebarIsReachedByTabAndWalkedWithTheKeys) {
    git.commitFile("a.txt", "one\n", "one");
    for (const char* branch : {"b-one", "b-two"}) git.gitOK({"branch", branch});
    GitWindowWorld world(git);
    world.open();
    MainWindow& window = *world.window;
    auto* sidebar = shown<SidebarView>(window);
    ASSERT_TRUE(sidebar);
    SidebarTreeView& tree = *sidebar->treeView();
    ASSERT_TRUE(processEventsUntil([&] { return sidebarRows(tree, SidebarSection::local, Kind::branch).size() == 3; }));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QLineEdit& search = nemora::testing::namedChild<QLineEdit>(sidebar, QStringLiteral("sidebarSearchField"));
    search.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&search, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &tree) << describeWidget(QApplication::focusWidget()).toStdString();

    // Down the rows to the second branch.
    const QModelIndex target = sidebarRows(tree, SidebarSection::local, Kind::branch)[1];
    auto* model = static_cast<SidebarTreeModel*>(tree.model());
    ASSERT_EQ(model->row(target)->ref->name, "b-two");
    for (int steps = 0; steps < 30 && tree.currentIndex() != target; ++steps) QTest::keyClick(&tree, Qt::Key_Down);
    ASSERT_EQ(tree.currentIndex(), target);
    QSignalSpy selected(sidebar, &SidebarView::refSelected);
    QTest::keyClick(&tree, Qt::Key_Return);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0][0].toString(), QStringLiteral("b-two"));

    ASSERT_TRUE(menuKeyOnCurrentRow(tree));
    EXPECT_EQ(copiedBy(text("contextMenu.shared.copyBranchName")), QStringLiteral("b-two"));

    // Up to the section's header: Return closes it and opens it again.
    const QModelIndex header = target.parent();
    for (int steps = 0; steps < 30 && tree.currentIndex() != header; ++steps) QTest::keyClick(&tree, Qt::Key_Up);
    ASSERT_EQ(tree.currentIndex(), header);
    QTest::keyClick(&tree, Qt::Key_Return);
    EXPECT_FALSE(tree.isExpanded(header));
    QTest::keyClick(&tree, Qt::Key_Return);
    EXPECT_TRUE(tree.isExpanded(header));
    closeMenus();
}

}  // namespace context_menus_in_window_git_tests
