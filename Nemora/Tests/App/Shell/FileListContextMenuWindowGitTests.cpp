// The working-tree lists' menus as a user meets them: a right click on a row
// of either list, delivered to the list's viewport inside the main window
// beside a wide sidebar, opens that row's menu (or the selection's), and
// Stage, Unstage, Discard and Ignore act on those files only, as git sees it
// afterwards. The commit detail's file list answers on the row clicked too.
#include "App/Shell/GitWindowWorld.h"

#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Utilities/Localized.h"
#include "Features/CommitDetail/CommitView.h"
#include "Features/ContextMenus/GitignorePattern.h"
#include "Features/WorkingTree/FileListPanel.h"
#include "Support/ContextMenuPicking.h"
#include "Support/WindowClick.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QListView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace file_list_context_menu_window_git_tests {

using namespace nemora;
using namespace nemora::testing;

namespace {

// Drives the file lists' context menus with clicks sent through the window and judges the outcome
// by what git and the clipboard hold afterwards. The first test runs a table of steps over one
// repository, where each step starts from the state the step before it left. Between steps it
// waits until the lists agree with git, because rows are addressed by index. The second test
// selects a commit and copies paths from its file list. The small helpers here turn menus and
// lists into plain strings to compare.
QString text(const char* key) { return LocalizedKey(QString::fromLatin1(key)).content; }

// For titles that take a value, such as a file name or a count. The argument's type matters to the
// overload chosen, which is why callers pass std::string or qint64 explicitly.
template <typename Argument>
QString text(const char* key, Argument argument) {
    return LocalizedKey(QString::fromLatin1(key), argument).content;
}

// The first item of the open menu's Ignore submenu: it names the row's file.
QString ignoreItemOfOpenMenu() {
    // Gives an empty string when no menu is open or it has no Ignore submenu, so the caller's
    // comparison fails with a message instead of crashing on a null pointer.
    QMenu* menu = openMenu();
    QAction* ignore = menu ? menuActionTitled(*menu, text("contextMenu.file.ignoreMenu")) : nullptr;
    if (!ignore || !ignore->menu() || ignore->menu()->actions().isEmpty()) return {};
    return menuTitleOf(ignore->menu()->actions().front());
}

// Keeps the order of the panel's files, which the row numbers in the steps refer to.
QStringList paths(const FileListPanel& panel) {
    QStringList list;
    for (const GitFile& file : panel.files()) list << QString::fromStdString(file.path());
    return list;
}

// Takes its list by value, so the caller's order stays as it was.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

}  // namespace

class FileListContextMenuWindowGitTest : public ::testing::Test {
protected:
    kelvane::testing::GitFixture git;

    // Without the index refresh's lock, which would make the window's own git
    // writes fail while the test looks.
    std::string status() const { return git.gitOK({"--no-optional-locks", "status", "--porcelain"}); }

    // The list on screen showing `panel`'s files.
    FileListPanel* list(GitWindowWorld& world, FilesPanel panel) const {
        // The window can hold more than one panel of a kind, so only a visible one with the wanted
        // configuration counts. Gives null when there is none.
        for (FileListPanel* candidate : world.window->findChildren<FileListPanel*>()) {
            if (candidate->isVisible() && candidate->configuration().panel == panel) return candidate;
        }
        return nullptr;
    }

    // Both lists show what git shows.
    bool listsFollowGit(GitWindowWorld& world) const {
        QStringList unstaged;
        QStringList staged;
        std::istringstream lines(status());
        for (std::string line; std::getline(lines, line);) {
            if (line.size() < 4) continue;
            const QString path = QString::fromStdString(line.substr(3));
            if (line[0] != ' ' && line[0] != '?') staged << path;
            if (line[1] != ' ') unstaged << path;
        }
        unstaged.sort();
        staged.sort();
        FileListPanel* unstagedList = list(world, FilesPanel::unstaged);
        FileListPanel* stagedList = list(world, FilesPanel::staged);
        // A side for which git lists nothing passes without a look at its list, since that list
        // need not be on screen. Order is left out of the comparison by sorting both sides.
        return (unstaged.isEmpty() || (unstagedList && sorted(paths(*unstagedList)) == unstaged)) &&
               (staged.isEmpty() || (stagedList && sorted(paths(*stagedList)) == staged));
    }
};

TEST_F(FileListContextMenuWindowGitTest, EachRowsMenuActsOnThatRowsFilesOnlyInBothLists) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "g.txt"}) {
        git.commitFile(name, "one\n", name);
    }
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "g.txt"}) git.write(name, "two\n");
    // Leaves a, b and c staged and d to g unstaged, so both lists have rows to work on from the
    // start.
    git.gitOK({"add", "--", "a.txt", "b.txt", "c.txt"});
    GitWindowWorld world(git);
    world.open();
    // As the history's row of uncommitted changes does.
    world.session().selection().showWorkingTreeIfNeeded();
    // The lists load in the background; a row clicked before they match git could belong to
    // another file.
    ASSERT_TRUE(processEventsUntil([&] { return listsFollowGit(world); }));

    // One right click and its outcome. The row is an index into the list as the earlier steps left
    // it, so steps cannot be reordered or removed without recomputing those after them.
    struct Step {
        const char* what;
        FilesPanel panel;
        std::vector<int> selected;  // clicked (then Ctrl+clicked) before the right click
        int row;                    // right-clicked
        QString file;               // the row's file, as the list shows it
        QStringList item;           // chosen, through submenus
        std::string statusAfter;
        std::string ignoredAfter;   // the ignore file's contents
    };
    const QString ignoreMenu = text("contextMenu.file.ignoreMenu");
    const std::string statusAtStart = "M  a.txt\nM  b.txt\nM  c.txt\n M d.txt\n M e.txt\n M f.txt\n M g.txt\n";
    ASSERT_EQ(status(), statusAtStart);
    // The rows shift as files move. Staging d.txt leaves e, f and g unstaged, so row 2 is then
    // g.txt. Once .gitignore exists it sorts first, so rows 1 and 2 are e.txt and f.txt. Ignoring
    // f.txt does not remove its " M" line, because git's ignore rules do not apply to files it
    // already tracks.
    const std::vector<Step> steps{
        {"stage the first unstaged row", FilesPanel::unstaged, {}, 0, "d.txt", {text("contextMenu.unstagedFile.stage")},
         "M  a.txt\nM  b.txt\nM  c.txt\nM  d.txt\n M e.txt\n M f.txt\n M g.txt\n", ""},
        {"discard a later unstaged row", FilesPanel::unstaged, {}, 2, "g.txt",
         {text("contextMenu.unstagedFile.discard")}, "M  a.txt\nM  b.txt\nM  c.txt\nM  d.txt\n M e.txt\n M f.txt\n", ""},
        {"ignore an unstaged row", FilesPanel::unstaged, {}, 1, "f.txt",
         {ignoreMenu, text("contextMenu.file.ignoreFile", std::string("f.txt"))},
         "M  a.txt\nM  b.txt\nM  c.txt\nM  d.txt\n M e.txt\n M f.txt\n?? .gitignore\n", "f.txt\n"},
        {"stage a selection of two unstaged rows", FilesPanel::unstaged, {1, 2}, 2, "f.txt",
         {text("contextMenu.multi.stage", qint64(2))},
         "M  a.txt\nM  b.txt\nM  c.txt\nM  d.txt\nM  e.txt\nM  f.txt\n?? .gitignore\n", "f.txt\n"},
        {"unstage the first staged row", FilesPanel::staged, {}, 0, "a.txt", {text("contextMenu.stagedFile.unstage")},
         " M a.txt\nM  b.txt\nM  c.txt\nM  d.txt\nM  e.txt\nM  f.txt\n?? .gitignore\n", "f.txt\n"},
        {"discard a later staged row", FilesPanel::staged, {}, 3, "e.txt",
         {text("contextMenu.stagedFile.discardChanges")},
         " M a.txt\nM  b.txt\nM  c.txt\nM  d.txt\nM  f.txt\n?? .gitignore\n", "f.txt\n"},
        {"ignore a staged row", FilesPanel::staged, {}, 2, "d.txt",
         {ignoreMenu, text("contextMenu.file.ignoreFile", std::string("d.txt"))},
         " M a.txt\nM  b.txt\nM  c.txt\nM  d.txt\nM  f.txt\n?? .gitignore\n", "f.txt\nd.txt\n"},
        {"unstage a selection of two staged rows", FilesPanel::staged, {0, 1}, 1, "c.txt",
         {text("contextMenu.multi.unstage", qint64(2))},
         " M a.txt\n M b.txt\n M c.txt\nM  d.txt\nM  f.txt\n?? .gitignore\n", "f.txt\nd.txt\n"},
    };
    // The table writes the ignore lines as bare file names, which holds only while the pattern for
    // such a path is the path itself.
    ASSERT_EQ(GitignorePattern::forPath("f.txt"), "f.txt") << "the ignore file's expected lines";
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        FileListPanel* panel = list(world, step.panel);
        ASSERT_TRUE(panel);
        // Confirms that the row still holds the file the step names before anything is clicked. A
        // row past the end gives an empty string here and fails too.
        ASSERT_EQ(paths(*panel).value(step.row), step.file);
        // The first click replaces whatever was selected before, and those after it add to the
        // selection with Ctrl held.
        for (std::size_t i = 0; i < step.selected.size(); ++i) {
            const QRect row = panel->visualRect(panel->model()->index(step.selected[i], 0));
            ASSERT_TRUE(clickThroughWindow(panel->viewport(), row.center(), Qt::LeftButton,
                                           i == 0 ? Qt::NoModifier : Qt::ControlModifier));
        }
        if (step.selected.size() > 1) {
            ASSERT_EQ(panel->selectedRows().size(), step.selected.size());
        }
        ASSERT_TRUE(rightClickRow(*panel, step.row));
        // With two rows selected the menu speaks of the selection, so the check for the clicked
        // file's own name applies only to the other steps.
        if (step.selected.size() < 2) {
            EXPECT_EQ(ignoreItemOfOpenMenu(), text("contextMenu.file.ignoreFile", step.file.toStdString()))
                << "the menu is the clicked row's";
        }
        ASSERT_TRUE(chooseFromMenu(step.item));
        // The action runs in the background, so git's status is polled until it matches. On
        // failure the message includes the alert's text, which often tells why git refused.
        EXPECT_TRUE(processEventsUntil([&] { return status() == step.statusAfter; }))
            << "git shows:\n" << status() << "alert: " << world.w.takeAlert().toStdString();
        EXPECT_EQ(git.exists(".gitignore") ? git.read(".gitignore") : std::string(), step.ignoredAfter);
        // The next step finds its file by row number, so the lists must have caught up with git
        // first.
        ASSERT_TRUE(processEventsUntil([&] { return listsFollowGit(world); }));
        drainEvents();
    }
    EXPECT_EQ(world.w.alerts->isShowing(), false) << world.w.alerts->message().toStdString();

    // The menu key's event goes to the focused list itself and opens the current row's menu.
    FileListPanel* staged = list(world, FilesPanel::staged);
    ASSERT_TRUE(staged);
    // The steps leave d.txt and f.txt staged, so row 1 is f.txt. The click makes it the current
    // row.
    const QRect second = staged->visualRect(staged->model()->index(1, 0));
    ASSERT_TRUE(clickThroughWindow(staged->viewport(), second.center()));
    const QPoint corner(4, 4);
    // The event's point is near the list's corner and not on row 1, so the menu has to go by the
    // current row to name the right file.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, corner, staged->mapToGlobal(corner));
    QApplication::sendEvent(staged, &key);
    drainEvents();
    ASSERT_TRUE(openMenu());
    EXPECT_EQ(ignoreItemOfOpenMenu(), text("contextMenu.file.ignoreFile", paths(*staged).value(1).toStdString()));
    // Closed here so that no menu is still open when the window goes away.
    closeMenus();
}

TEST_F(FileListContextMenuWindowGitTest, TheCommitDetailsFileListAnswersOnTheRowClicked) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) git.write(name, "one\n");
    git.gitOK({"add", "--", "a.txt", "b.txt", "c.txt"});
    // One commit with three files gives the detail list the three rows that the wait below looks
    // for.
    git.gitOK({"commit", "-q", "-m", "Three files"});
    GitWindowWorld world(git);
    world.open();
    // The working tree view is switched off first so that the selected commit's detail can take
    // its place.
    world.session().uiState().setShowWorkingTreeView(false);
    world.session().selection().setSelectedCommitId(git.head());
    CommitView* detail = nullptr;
    // The detail view appears and fills later; it is taken only once it is visible and its list
    // holds the commit's three files.
    ASSERT_TRUE(processEventsUntil([&] {
        for (CommitView* view : world.window->findChildren<CommitView*>()) {
            if (view->isVisible() && view->fileList().model() && view->fileList().model()->rowCount() == 3) detail = view;
        }
        return detail != nullptr;
    }));
    drainEvents();
    QListView& list = detail->fileList();
    // The order jumps about, so a menu that stayed on the row clicked before would copy the wrong
    // path.
    for (const int row : {0, 2, 1}) {
        SCOPED_TRACE(row);
        const QString name = list.model()->index(row, 0).data().toString();
        // Emptied so that the path from the previous round cannot satisfy the check.
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(rightClickRow(list, row));
        ASSERT_TRUE(chooseFromMenu({text("contextMenu.file.copyPath")}));
        // The row number picks the letter: row 2 gives "c", so the copied path must end in
        // "/c.txt".
        EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("/") + QStringLiteral("abc")[row] +
                                                                  QStringLiteral(".txt")))
            << QGuiApplication::clipboard()->text().toStdString() << " for the row showing " << name.toStdString();
    }
}

}  // namespace file_list_context_menu_window_git_tests
