// What the repository window says and offers, over real git, as the user
// meets it in the main window beside the sidebar: the history's column
// titles, the diff header's path, the menus of other branches and remote
// branches of any remote (and what choosing their items does in git), the
// questions that name what they act on, and the dead ends that say what is
// missing.
#include "App/Shell/MainWindow.h"

#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/CoordinatorWorld.h"
#include "App/Shell/AppearanceController.h"
#include "App/Shell/MainView.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/FileRow.h"
#include "DesignSystem/Components/FileRowPainter.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/ToolbarButton.h"
#include "DesignSystem/ColorResource.h"
#include "DesignSystem/ConfirmationDialog.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/GlassBackground.h"
#include "Features/CommitList/BranchChipCell.h"
#include "Features/Conflict/View/ConflictSideToggleBar.h"
#include "Features/Conflict/View/ConflictView.h"
#include "Features/CommitList/CommitListView.h"
#include "Features/CommitList/CommitTableModel.h"
#include "Features/CommitList/CommitTableView.h"
#include "Features/Diff/DiffOverlay.h"
#include "Features/Diff/DiffView.h"
#include "Features/Diff/DiffViewButtons.h"
#include "Features/Toolbar/ToolbarView.h"
#include "Features/WorkingTree/CommitSectionView.h"
#include "Support/NamedChild.h"
#include "Support/GitFixture.h"
#include "Support/SideBarOriginTexts.h"
#include "Support/WindowClick.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace repository_window_words_git_tests {

using namespace nemora;
using namespace nemora::testing;
using kelvane::testing::GitFixture;

namespace {

// Git ends its output with a newline, which would spoil comparisons: "main\n" becomes "main". Only
// newlines and spaces at the end go, and text made of nothing else becomes empty.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The text of a menu item without its key.
QString itemTitle(const QAction* action) { return action->text().section(QLatin1Char('\t'), 0, 0); }

// Titles are compared without their keys, so an item reading "Push", a tab and "Ctrl+P" is found
// as "Push". The first match wins, and submenus are not searched: pass the submenu itself for an
// item inside it. A null menu gives null, so the result of menuAt can be passed straight in.
QAction* item(QMenu* menu, const QString& title) {
    if (!menu) return nullptr;
    for (QAction* action : menu->actions()) {
        if (itemTitle(action) == title) return action;
    }
    return nullptr;
}

// Each test first builds its history with real git commands and then calls open(), which shows
// that state in the main window. The window is declared last and is therefore destroyed first,
// while the world that holds its coordinator and defaults still exists.
class RepositoryWindowWordsGitTest : public ::testing::Test {
protected:
    GitFixture git;
    CoordinatorWorld w;
    std::unique_ptr<MainWindow> window;

    // One commit is there from the start, so every test has a row in the history and a tracked
    // a.txt to change, stage, stash or bring into conflict.
    void SetUp() override { git.commitFile("a.txt", "one\n", "First"); }

    // The repository in the main window, its history loaded.
    void open() {
        AppCoordinator& coordinator = w.makeGitCoordinator();
        AppRootView::Dependencies root;
        root.defaults = &w.defaults;
        root.launchOnShow = false;
        window = std::make_unique<MainWindow>(coordinator, std::move(root));
        window->show();
        window->activateWindow();
        // The window has to be active, not merely exposed, because tests send it keys and open
        // popup menus from it. The ASSERT macros only work in functions that return void, which is
        // why open() reports nothing to its caller.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        coordinator.addOrSelectWorkspace({{QUrl::fromLocalFile(QString::fromStdString(git.repo().string()))}, nullptr},
                                         AnalyticsSource::button);
        // The list does not exist until the repository's view has been built, hence the null check
        // before the row count. Waiting for rows matters because rowOf and menuAt work on loaded
        // commits.
        ASSERT_TRUE(processEventsUntil([&] { return history() && history()->tableModel().rowCount() > 0; }));
        drainEvents();
    }

    // Found by name at each call instead of being kept, so it is null before the repository is
    // shown. table() dereferences it and may be used only after open() has succeeded.
    CommitListView* history() const { return window->findChild<CommitListView*>(QStringLiteral("commitList")); }
    CommitTableView& table() const { return history()->table(); }

    // Git turns the revision into a full hash and the model finds the row of that hash. Whatever
    // rev-parse understands will therefore do: a local branch, "upstream/feature/x" or
    // "stash@{0}".
    int rowOf(const std::string& revision) const {
        return history()->tableModel().rowOf(trimmed(git.gitOK({"rev-parse", revision})));
    }

    // Right-clicks the row's chip (or the row itself) as Qt delivers it:
    // to the viewport, at that point. The menu that opens, or null.
    QMenu* menuAt(int row, bool onChip = true) {
        const BranchChipCell cell = table().chipCellAt(row);
        // The last column is used when the click should miss the chip: its cell's centre is a
        // point on the same row.
        const QModelIndex index = history()->tableModel().index(row, history()->tableModel().columnCount() - 1);
        const QPoint point = onChip ? cell.chipRect.center() : table().visualRect(index).center();
        // sendEvent delivers straight to the viewport, whatever lies over it. Without this check a
        // covered row would still open its menu here, although a user's click could not reach it.
        EXPECT_TRUE(reachesThroughWindow(table().viewport(), point));
        // The event carries the same point twice, in the viewport's own coordinates and on the
        // screen.
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, table().viewport()->mapToGlobal(point));
        QApplication::sendEvent(table().viewport(), &event);
        // The popup is read right after the event, so the menu must open without blocking. If no
        // popup is open, or it is not a menu, the cast gives null.
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    // Chooses an item of an open menu with the mouse, as the user does.
    static void choose(QMenu* menu, QAction* action) {
        // Either pointer may be null, which fails the test here, so callers can pass the result of
        // item() without checking it first.
        ASSERT_TRUE(menu && action);
        // actionGeometry is in the menu's own coordinates, which is what mouseClick expects for
        // that widget.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    // Popups can be stacked, as with a submenu over its menu. Closing the active one uncovers the
    // one below, and the loop ends when none is left.
    static void closeMenus() {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }

    // Hidden dialogs are skipped, since one that was answered may still be a child of the window.
    // Null therefore means that no question is on screen.
    ConfirmationDialog* question() const {
        for (auto* dialog : window->findChildren<ConfirmationDialog*>()) {
            if (dialog->isVisible()) return dialog;
        }
        return nullptr;
    }

    // Joins the main and the informative text with a space, so a test can look for words in
    // either. The result is empty when no alert is visible, and tests use that to wait for an
    // alert to appear or to go.
    QString alertText() const {
        QMessageBox* alert = window->rootView().alert();
        return alert && alert->isVisible() ? alert->text() + QLatin1Char(' ') + alert->informativeText() : QString();
    }
};

}  // namespace

TEST_F(RepositoryWindowWordsGitTest, TheHistorysColumnTitlesAreShownAboveTheRowsAndTheBranchColumnResizes) {
    open();
    QHeaderView* header = table().horizontalHeader();
    ASSERT_TRUE(header->isVisible());
    EXPECT_EQ(header->model()->headerData(0, Qt::Horizontal).toString(),
              Localized(QStringLiteral("commitList.view.branchColumn")));
    // Inside the table's frame, above the rows, and the one a click there finds.
    EXPECT_GE(header->geometry().top(), 0);
    EXPECT_GT(header->height(), 8);
    // The header and the viewport are both children of the table, so their geometries share one
    // coordinate system and can be compared directly.
    EXPECT_LE(header->geometry().bottom(), table().viewport()->geometry().top());
    const QPoint title(header->sectionViewportPosition(0) + 20, header->height() / 2);
    EXPECT_TRUE(reachesThroughWindow(header->viewport(), title));
    EXPECT_EQ(table().indexAt(QPoint(5, 5)).row(), 0) << "the first row starts below the titles";

    // Dragging the branch column's edge widens it; the message column follows.
    const int before = header->sectionSize(0);
    // The last pixel that belongs to the section: a section at 0 that is 200 wide gives 199. A
    // press this close to the border takes hold of the resize handle, not of the title.
    const int edge = header->sectionViewportPosition(0) + before - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    // The move is built by hand so that it reports the left button as held, which makes the header
    // treat it as a drag. A move has no button of its own, hence NoButton before LeftButton.
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + 60, y), header->viewport()->mapToGlobal(QPointF(edge + 60, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 60, y));
    EXPECT_EQ(header->sectionSize(0), before + 60);
    // The last column must end exactly at the viewport's right edge. In a viewport 900 wide, a
    // last section that starts at 260 has to be 640 wide, so widening the first column leaves
    // neither a gap nor an overhang.
    const int last = header->count() - 1;
    EXPECT_EQ(header->sectionViewportPosition(last) + header->sectionSize(last), table().viewport()->width());
}

// With the buttons' titles the path would lack a few points here: the
// buttons give up their titles, not the path its folder.
TEST_F(RepositoryWindowWordsGitTest, TheDiffHeaderShowsTheWholePathInA565PointPane) {
    // The file is committed and then changed on disk, so git really reports the unstaged
    // modification that is selected below.
    git.commitFile("docs/guide.md", "one\n", "Guide");
    git.write("docs/guide.md", "two\n");
    open();
    auto* mainView = window->rootView().mainView();
    ASSERT_TRUE(mainView);
    RepositorySelectionController& selection = w.coordinator->currentSession()->selection();
    selection.setSelectedFile(
        GitFile::unstaged(kelvane::WorkingTreeFile("docs/guide.md", std::nullopt, kelvane::GitChangeType::modified())));
    auto* overlay = window->findChild<DiffOverlay*>(QStringLiteral("diffOverlay"));
    ASSERT_TRUE(overlay);
    DiffView& diff = namedChild<DiffView>(*overlay, QStringLiteral("diffView"));
    ASSERT_TRUE(processEventsUntil([&] { return overlay->isVisible() && !diff.buttons().buttons().empty(); }));
    // The history column sized so that the diff pane is 565 points wide.
    QList<int> sizes = mainView->sizes();
    // The diff lies over the pane at index 1, and the pane at index 2 takes up the difference, so
    // the total stays the same. With the diff at 700, index 1 loses 135 and index 2 gains 135. The
    // splitter may not grant exactly what it is asked for, so the rest is corrected in further
    // rounds, eight at most.
    for (int round = 0; round < 8 && diff.width() != 565; ++round) {
        sizes[1] += 565 - diff.width();
        sizes[2] -= 565 - diff.width();
        mainView->setSizes(sizes);
        drainEvents();
    }
    // The loop can run out of rounds, so the width is checked here before anything is concluded
    // from it.
    ASSERT_NEAR(diff.width(), 565, 2);
    drainEvents();
    const FileRow& row = *diff.findChild<FileRow*>(QStringLiteral("fileRow"));
    ASSERT_TRUE(row.isVisible());
    // Asks the painter which parts fit, using the row's real rectangle and font. A shortened
    // folder would come back as something other than "docs/".
    const PathParts shown = FileRowPainter::shownParts(row.file(), row.rect(), row.font());
    EXPECT_EQ(shown.dir, QStringLiteral("docs/"));
    EXPECT_EQ(shown.name, QStringLiteral("guide.md"));
    // Every button still takes a click; a wide pane brings the titles back.
    EXPECT_EQ(unreachableButtons(&diff), QStringList());
    // The first button stands for the others: its title is hidden at about 565 and must return
    // once the pane has 300 more, at about 865.
    PrimaryButton* stage = diff.buttons().buttonWidgets().front();
    EXPECT_FALSE(stage->isTitleShown());
    sizes[1] += 300;
    sizes[2] -= 300;
    mainView->setSizes(sizes);
    drainEvents();
    EXPECT_TRUE(stage->isTitleShown());
}

TEST_F(RepositoryWindowWordsGitTest, ABranchOfAnyRemoteChecksOutFromItsMenuAndOtherBranchesShowNoCurrentBranchKeys) {
    // upstream/feature/x on a commit of its own; side, a local branch elsewhere.
    const QString upstream = QDir(QString::fromStdString(git.repo().parent_path().string())).filePath(QStringLiteral("up.git"));
    // A bare repository beside the working one serves as the remote, so pushes and fetches run for
    // real without a network.
    git.gitOK({"init", "-q", "--bare", upstream.toStdString()});
    git.gitOK({"remote", "add", "upstream", upstream.toStdString()});
    git.gitOK({"checkout", "-q", "-b", "topic"});
    git.commitFile("b.txt", "two\n", "Second");
    // The branch gets another name on the remote than it has locally, and that name contains a
    // slash. The checkout must take everything after "upstream/" as the branch name, giving
    // feature/x and not x.
    git.gitOK({"push", "-q", "upstream", "topic:feature/x"});
    git.gitOK({"checkout", "-q", "main"});
    // The capital -D is needed because topic's commit is not merged into main, and -d would
    // refuse. Afterwards only the remote branch points at that commit, so its row carries the
    // remote branch's chip.
    git.gitOK({"branch", "-q", "-D", "topic"});
    git.gitOK({"fetch", "-q", "upstream"});
    git.gitOK({"checkout", "-q", "-b", "side"});
    // A commit of its own puts side on a different row from main, so each of the two chips can be
    // right-clicked separately.
    git.commitFile("c.txt", "three\n", "Third");
    git.gitOK({"checkout", "-q", "main"});
    open();

    // Another branch's push item pushes that branch: Ctrl+P (which pushes
    // the current one) is not shown beside it. The current branch keeps it.
    QMenu* side = menuAt(rowOf("side"));
    ASSERT_TRUE(side);
    QAction* push = item(side, Localized(QStringLiteral("contextMenu.shared.push")));
    ASSERT_TRUE(push);
    // This looks at the full text, key included, since item() ignores the key when it searches.
    EXPECT_FALSE(push->text().contains(QStringLiteral("Ctrl+P"))) << push->text().toStdString();
    closeMenus();
    QMenu* current = menuAt(rowOf("main"));
    ASSERT_TRUE(current);
    ASSERT_TRUE(item(current, Localized(QStringLiteral("contextMenu.shared.push"))));
    EXPECT_TRUE(item(current, Localized(QStringLiteral("contextMenu.shared.push")))->text().endsWith(QStringLiteral("Ctrl+P")));
    closeMenus();

    QMenu* remote = menuAt(rowOf("upstream/feature/x"));
    ASSERT_TRUE(remote);
    QAction* checkout = item(remote, Localized(QStringLiteral("contextMenu.shared.checkout")));
    ASSERT_TRUE(checkout && checkout->menu());
    // The pointer rests on "Checkout": its submenu opens.
    const QPointer<QMenu> submenu = checkout->menu();
    // The item is made active and opened with the Right key, so the test does not depend on the
    // delay with which a resting pointer opens a submenu.
    remote->setActiveAction(checkout);
    QTest::keyClick(remote, Qt::Key_Right);
    // The QPointer turns null if the submenu is destroyed in the meantime, so it is tested before
    // it is asked for its visibility.
    ASSERT_TRUE(processEventsUntil([&] { return submenu && submenu->isVisible(); }));
    QAction* thisBranch = item(submenu, Localized(QStringLiteral("contextMenu.shared.checkoutThisBranch")));
    ASSERT_TRUE(thisBranch) << "no Check Out This Branch for upstream's branch";
    choose(submenu, thisBranch);

    // The checkout runs in the background, so git itself is asked again and again until it names
    // the new branch.
    EXPECT_TRUE(processEventsUntil([&] { return trimmed(git.gitOK({"branch", "--show-current"})) == "feature/x"; }))
        << git.gitOK({"branch", "--show-current"});
    // The new local branch must also track the remote one: for "feature/x@{upstream}" git prints
    // the name of the tracked branch.
    EXPECT_EQ(trimmed(git.gitOK({"rev-parse", "--abbrev-ref", "feature/x@{upstream}"})), "upstream/feature/x");
    EXPECT_EQ(trimmed(git.gitOK({"rev-parse", "HEAD"})), trimmed(git.gitOK({"rev-parse", "upstream/feature/x"})));
    EXPECT_TRUE(alertText().isEmpty()) << alertText().toStdString();
}

TEST_F(RepositoryWindowWordsGitTest, EachQuestionNamesTheBranchRemoteBranchOrStashItActsOn) {
    const QString upstream = QDir(QString::fromStdString(git.repo().parent_path().string())).filePath(QStringLiteral("up.git"));
    git.gitOK({"init", "-q", "--bare", upstream.toStdString()});
    git.gitOK({"remote", "add", "upstream", upstream.toStdString()});
    git.gitOK({"checkout", "-q", "-b", "side"});
    git.commitFile("c.txt", "three\n", "Third");
    // Angle brackets are allowed in branch names, so this one would turn bold if the dialog read
    // its text as markup.
    git.gitOK({"push", "-q", "upstream", "side:<b>shared</b>"});
    // side moves on: the remote branch's commit shows its own chip.
    git.commitFile("d.txt", "four\n", "Fourth");
    git.gitOK({"checkout", "-q", "main"});
    git.gitOK({"fetch", "-q", "upstream"});
    // Git makes no stash entry when there is nothing to save, so a tracked file is changed first.
    git.write("a.txt", "changed\n");
    git.gitOK({"stash", "push", "-q", "-m", "half-done <i>work</i>"});
    open();

    // The revision picks the row, onChip says whether to right-click the chip or the row itself,
    // itemKey names the menu item to choose, and question is the exact text the dialog must then
    // show.
    struct Case {
        std::string revision;
        bool onChip;
        const char* itemKey;
        QString question;
    };
    const std::vector<Case> cases = {
        {"side", true, "contextMenu.otherBranch.deleteLocal", QStringLiteral("Delete the branch \u201cside\u201d?")},
        {"upstream/<b>shared</b>", true, "contextMenu.otherBranch.deleteRemote",
         QStringLiteral("Delete the remote branch \u201cupstream/<b>shared</b>\u201d?")},
        {"stash@{0}", false, "confirmDialog.dropStash.confirm",
         QStringLiteral("Drop the stash \u201chalf-done <i>work</i>\u201d?")},
    };
    // Every case runs in the same window and the same repository. Each question is cancelled and
    // its menu closed, so that the next case finds its branch or stash still there and nothing on
    // top of its row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.itemKey);
        const int row = rowOf(c.revision);
        ASSERT_GE(row, 0);
        QMenu* menu = menuAt(row, c.onChip);
        ASSERT_TRUE(menu);
        QAction* action = item(menu, Localized(QString::fromLatin1(c.itemKey)));
        ASSERT_TRUE(action);
        choose(menu, action);
        ASSERT_TRUE(processEventsUntil([&] { return question() != nullptr; }));
        ConfirmationDialog* dialog = question();
        EXPECT_EQ(dialog->text(), c.question);
        // Names are shown as they are, never as markup.
        EXPECT_EQ(dialog->textFormat(), Qt::PlainText);
        ASSERT_TRUE(clickThroughWindow(dialog->cancelButton()));
        // The dialog has to be gone before the next case, or question() would return this one
        // again.
        ASSERT_TRUE(processEventsUntil([&] { return question() == nullptr; }));
        closeMenus();
    }
    // Nothing was deleted or dropped.
    EXPECT_EQ(trimmed(git.gitOK({"stash", "list"})).empty(), false);
    EXPECT_FALSE(trimmed(git.gitOK({"rev-parse", "--verify", "side"})).empty());
}

TEST_F(RepositoryWindowWordsGitTest, WithoutATerminalProgramTheButtonAndAltTSayWhatIsMissing) {
    // Set before open(), which creates the coordinator, so the window never runs with a terminal
    // available.
    w.terminalFound = false;
    open();
    const QString missing = QStringLiteral("No terminal program was found");
    // Alt+T through the window's menu.
    QTest::keyClick(window.get(), Qt::Key_T, Qt::AltModifier);
    ASSERT_TRUE(processEventsUntil([&] { return alertText().contains(missing); })) << alertText().toStdString();
    EXPECT_TRUE(alertText().contains(QStringLiteral("TERMINAL"))) << alertText().toStdString();
    // The list grows by one with each attempt although no terminal is found: 1 after the key, 2
    // after the button. That shows the button really made an attempt of its own.
    EXPECT_EQ(w.terminals.size(), 1);
    // The first alert must be gone before the button is clicked. Both alerts contain the same
    // words, so the old one would satisfy the second wait at once.
    window->rootView().alert()->close();
    ASSERT_TRUE(processEventsUntil([&] { return alertText().isEmpty(); }));

    auto* toolbar = qobject_cast<ToolbarView*>(window->toolbar());
    ASSERT_TRUE(toolbar);
    ASSERT_TRUE(clickThroughWindow(toolbar->findChild<ToolbarButton*>(QStringLiteral("terminalButton"))));
    ASSERT_TRUE(processEventsUntil([&] { return alertText().contains(missing); })) << alertText().toStdString();
    EXPECT_EQ(w.terminals.size(), 2);
}

TEST_F(RepositoryWindowWordsGitTest, WithoutAnAccountBackendPushWithoutOriginAndComposingSayWhatIsMissing) {
    git.write("a.txt", "changed\n");
    // The change is staged, so the composer later has something to commit.
    git.gitOK({"add", "a.txt"});
    open();
    // The rest of the test depends on this: the messages checked below are those for a setup in
    // which signing in is impossible.
    ASSERT_FALSE(w.auth->canSignIn());

    // Push from the current branch's menu: no publish sheet that can only
    // end in a refused sign-in, but how to add the remote.
    QMenu* menu = menuAt(rowOf("main"));
    ASSERT_TRUE(menu);
    choose(menu, item(menu, Localized(QStringLiteral("contextMenu.shared.push"))));
    ASSERT_TRUE(processEventsUntil([&] { return !alertText().isEmpty(); }));
    EXPECT_TRUE(alertText().contains(QStringLiteral("no remote named origin"))) << alertText().toStdString();
    EXPECT_TRUE(alertText().contains(QStringLiteral("git remote add origin"))) << alertText().toStdString();
    // The flag behind the publish sheet is checked directly, so the alert must come instead of the
    // sheet and not on top of it.
    EXPECT_FALSE(w.coordinator->currentSession()->uiState().showCreateRemoteRepo());
    // Closed and waited for, because the composer step below also waits for just any alert text.
    window->rootView().alert()->close();
    ASSERT_TRUE(processEventsUntil([&] { return alertText().isEmpty(); }));

    // The composer's AI button says the backend is missing and where to set it.
    w.coordinator->currentSession()->uiState().setShowWorkingTreeView(true);
    auto* composer = window->findChild<CommitSectionView*>();
    ASSERT_TRUE(composer);
    // The composer belongs to the working tree view, which was only just switched on, so the
    // button is clicked only after it has become visible.
    ASSERT_TRUE(processEventsUntil(
        [&] { return composer->findChild<PrimaryButton*>(QStringLiteral("composeButton"))->isVisible(); }));
    drainEvents();
    ASSERT_TRUE(clickThroughWindow(composer->findChild<PrimaryButton*>(QStringLiteral("composeButton"))));
    ASSERT_TRUE(processEventsUntil([&] { return !alertText().isEmpty(); }));
    EXPECT_TRUE(alertText().contains(QStringLiteral("no account backend is configured"))) << alertText().toStdString();
    EXPECT_TRUE(alertText().contains(QStringLiteral("defaults.json"))) << alertText().toStdString();
}

TEST_F(RepositoryWindowWordsGitTest, TheConflictEditorNamesTheIncomingBranchInFull) {
    git.gitOK({"checkout", "-q", "-b", "feature/day"});
    // Both branches rewrite the single line of a.txt from the same starting commit, which makes a
    // conflict certain.
    git.commitFile("a.txt", "day\n", "Day");
    git.gitOK({"checkout", "-q", "main"});
    git.commitFile("a.txt", "night\n", "Night");
    // Plain git() is used in place of gitOK() because the merge is meant to fail. Its non-zero
    // exit code shows that the conflict is there before the window opens.
    EXPECT_NE(git.git({"merge", "-q", "feature/day"}).exitCode, 0);
    open();
    RepositorySelectionController& selection = w.coordinator->currentSession()->selection();
    selection.setSelectedFile(
        GitFile::unstaged(kelvane::WorkingTreeFile("a.txt", std::nullopt, kelvane::GitChangeType::conflicted())));
    auto* overlay = window->findChild<DiffOverlay*>(QStringLiteral("diffOverlay"));
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(processEventsUntil(
        [&] { return overlay->isVisible() && overlay->findChild<QWidget*>(QStringLiteral("conflictScreen")); }));
    auto* editor = qobject_cast<ConflictView*>(overlay->findChild<QWidget*>(QStringLiteral("conflictScreen")));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(processEventsUntil([&] { return !editor->isLoadRunning(); }));
    QStringList shown;
    // The texts are collected afresh on every round, so the list holds only what the visible bars
    // show now, and a failure prints that last state.
    ASSERT_TRUE(processEventsUntil([&] {
        shown.clear();
        for (auto* bar : editor->findChildren<ConflictSideToggleBar*>()) {
            if (bar->isVisible()) shown << nemora::testing::originTexts(*bar);
        }
        return shown.contains(QStringLiteral("feature/day"));
    })) << shown.join(QStringLiteral(" | ")).toStdString();
    // contains() compares whole entries, so "feature/day" does not count as "day". Only a bar that
    // shows the shortened name alone would fail here.
    EXPECT_FALSE(shown.contains(QStringLiteral("day")));
}

TEST_F(RepositoryWindowWordsGitTest, InDarkAppearanceTheDiffHeaderAndItsButtonsTakeTheDarkColours) {
    git.write("a.txt", "two\n");
    open();
    RepositorySelectionController& selection = w.coordinator->currentSession()->selection();
    selection.setSelectedFile(
        GitFile::unstaged(kelvane::WorkingTreeFile("a.txt", std::nullopt, kelvane::GitChangeType::modified())));
    auto* overlay = window->findChild<DiffOverlay*>(QStringLiteral("diffOverlay"));
    ASSERT_TRUE(overlay);
    DiffView& diff = namedChild<DiffView>(*overlay, QStringLiteral("diffView"));
    ASSERT_TRUE(processEventsUntil([&] { return overlay->isVisible() && !diff.buttons().buttons().empty(); }));
    // The stage button is found by its action, not by its place in the row, so a new order of
    // buttons would not matter.
    PrimaryButton* stage = nullptr;
    for (std::size_t i = 0; i < diff.buttons().buttons().size(); ++i) {
        if (diff.buttons().buttons()[i].action == DiffViewButtons::Action::stageFile) stage = diff.buttons().buttonWidgets()[i];
    }
    ASSERT_TRUE(stage);
    // Remembered while the window is still light, to show later that the colour changes with the
    // appearance and comes back.
    const QColor lightGreen = stage->foregroundColor();

    // The appearance turns dark while the diff is on screen.
    AppearanceController appearance(false);
    // The controller is not given the window, yet the open diff must follow. The palette check
    // below confirms that the change has arrived before any colour is compared.
    appearance.apply(AppearanceSetting::dark);
    drainEvents();
    ASSERT_TRUE(ColorResource::isDark(diff.palette()));
    auto* header = qobject_cast<GlassBackground*>(&diff.header());
    ASSERT_TRUE(header);
    ASSERT_TRUE(header->shownTint());
    EXPECT_EQ(*header->shownTint(), DesignKit::Color::glassTint(diff.palette()));
    // Lightness runs from 0 to 255, so 128 is the middle: a dark tint must lie below it, and the
    // light one above it further down.
    EXPECT_LT(header->shownTint()->lightness(), 128);
    EXPECT_EQ(stage->foregroundColor(), ColorResource::named(QStringLiteral("SignalGreen"), true));
    EXPECT_NE(stage->foregroundColor(), lightGreen);

    appearance.apply(AppearanceSetting::light);
    drainEvents();
    EXPECT_EQ(stage->foregroundColor(), lightGreen);
    EXPECT_GT(header->shownTint()->lightness(), 128);
    // The appearance applies to the whole application, so it is handed back to the system setting
    // for tests that run later in the same process.
    appearance.apply(AppearanceSetting::system);
}

}  // namespace repository_window_words_git_tests
