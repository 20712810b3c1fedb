// The commit history widget over real git, offscreen: the table's columns
// and painted chips, the popover's hover, fade, wheel and Escape, the search and
// sidebar reactions, the keys in the table and in the search field, and
// drops of chips as the table receives them (merge, rebase, tag move and
// push to a bare origin; foreign and hostile text opens nothing; "HEAD"
// merges by its commit; remote and HEAD targets only rebase).
#include "Features/CommitList/CommitListView.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "Features/CommitList/BranchChipCell.h"
#include "Features/CommitList/BranchPopoverController.h"
#include "Features/CommitList/BranchPopoverOverlay.h"
#include "Features/CommitList/CommitListViewModel.h"
#include "Features/CommitList/CommitSearchField.h"
#include "Features/CommitList/CommitTableModel.h"
#include "Features/CommitList/CommitTableView.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/GitSessionWorld.h"
#include "Support/NamedChild.h"
#include "Support/TaskWait.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace commit_list_view_git_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;
namespace fs = std::filesystem;

namespace {

// Git ends its output with a newline, which would spoil comparisons and names passed back as
// arguments. Only line ends go, other blanks stay, and the empty() check comes first because
// back() needs a character.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// main with two commits pushed to a bare origin, then `build` adds what a
// test needs; open() shows the history in an active window.
struct Scene : nemora::testing::GitSessionWorld {
    // Leaves the session unopened, so a test can add branches, tags and commits before open()
    // loads them. Two commits make main~1 usable as an older row, and the second message has a
    // body below its subject.
    Scene() {
        fixture.commitFile("a.txt", "one\n", "first");
        fixture.commitFile("a.txt", "two\n", "second\n\nwith a body");
        // Pushes need a GitHub origin.
        bare = fixture.pushToBareOrigin("https://github.com/owner/repo");
    }
    ~Scene() {
        // A session must not go while an action it started still runs.
        EXPECT_TRUE(processEventsUntil([this] { return actionsSettled(); }));
        // The order matters: the view in the host uses the model and the model uses the session,
        // so they go in that order, with the session shut down while it still exists. A test that
        // never called open() has no session, hence the check. Draining afterwards lets deferred
        // deletions run before the fixture's own members go.
        host.reset();
        if (session) session->shutdown();
        model.reset();
        session.reset();
        drainEvents();
    }

    void open() {
        // Has to come first, because the model is built on the loaded session.
        openLoaded();
        model = std::make_unique<CommitListViewModel>(*session);
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        // The host owns the view as its Qt parent, so the member is a plain pointer that dies with
        // the host.
        view = new CommitListView(*model, store, settings, nullptr, clock, host.get());
        layout->addWidget(view);
        host->resize(900, 400);
        host->show();
        // Keyboard focus needs an active window, and several tests press keys or set focus right
        // after opening.
        host->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
        // Lets layout and queued updates finish, so that chip rectangles read next are final.
        drainEvents();
    }

    // After git changed the repository behind the window.
    void reload() {
        // rowOf() asks git for the commit but looks it up in the table. Without this refresh a
        // commit made by the test would have no row there yet.
        waitForTask(session->context().refreshRefsMovedOutside());
        drainEvents();
    }

    void waitForActions() {
        // A failed assertion leaves only this helper; the calling test goes on and reports its own
        // failures as well.
        ASSERT_TRUE(processEventsUntil([this] { return actionsSettled(); }));
        drainEvents();
    }

    // Asks git itself and not the application, so expectations do not depend on the state under
    // test.
    std::string rev(const std::string& what) const { return trimmed(fixture.gitOK({"rev-parse", what})); }
    bool hasBranch(const std::string& name) const {
        // A missing branch is a normal answer here, so the exit code is read and success is not
        // demanded. The full refs/heads/ name keeps a tag of the same name from counting.
        return fixture.git({"rev-parse", "--verify", "-q", "refs/heads/" + name}).exitCode == 0;
    }
    // On a detached head git answers "HEAD" instead of a branch name.
    std::string currentBranch() const { return trimmed(fixture.gitOK({"rev-parse", "--abbrev-ref", "HEAD"})); }

    CommitTableView& table() const { return view->table(); }
    QWidget* viewport() const { return table().viewport(); }
    int rowOf(const std::string& ref) const { return view->tableModel().rowOf(rev(ref)); }
    BranchChipCell cell(const std::string& ref) const {
        const int row = rowOf(ref);
        // Reports a commit the table does not list. An ASSERT cannot be used here, as it returns
        // without a value.
        EXPECT_GE(row, 0) << ref;
        return table().chipCellAt(row);
    }
    // In viewport coordinates, which the mouse, wheel and drop events below are also given in.
    QPoint chipPoint(const std::string& ref) const { return cell(ref).chipRect.center(); }

    // A drop of `text` on the chip shown in the row of `ref`, as the table
    // receives it; true when the drop was taken.
    bool drop(const QString& text, const std::string& ref) {
        QMimeData data;
        data.setText(text);
        const QPoint point = chipPoint(ref);
        // Enter, move and drop follow the order of a real drag, and go to the viewport, where a Qt
        // item view receives its drag events.
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &enter);
        QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        const bool moveAccepted = move.isAccepted();
        QDropEvent dropped(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &dropped);
        // What the table shows during the drag has to agree with what it does at the end: a text
        // accepted while moving must not be refused on the drop, nor the other way round.
        EXPECT_EQ(moveAccepted, dropped.isAccepted());
        return dropped.isAccepted();
    }
    // The menu on screen over the history, if any: a drop's choices.
    QMenu* shownMenu() const {
        QMenu* shown = nullptr;
        for (QMenu* menu : view->findChildren<QMenu*>()) {
            // A closed menu can still be a child of the view until it is deleted, so only visible
            // ones count. Two at once is a failure, not a matter of picking one.
            if (!menu->isVisible()) continue;
            EXPECT_EQ(shown, nullptr) << "two menus on screen";
            shown = menu;
        }
        return shown;
    }
    QLineEdit& searchText() const {
        return nemora::testing::namedChild<QLineEdit>(view, QStringLiteral("commitSearchText"));
    }
    BranchPopoverOverlay& popoverOverlay() const {
        return nemora::testing::namedChild<BranchPopoverOverlay>(view, QStringLiteral("branchPopover"));
    }
    // No menu gives an empty list, so a test can compare titles without asking first whether one
    // is open.
    QStringList dropMenuTitles() const {
        QStringList titles;
        if (QMenu* menu = shownMenu()) {
            for (QAction* action : menu->actions()) titles << action->text();
        }
        return titles;
    }
    // Items are counted from 0 in the order of dropMenuTitles(), so a branch dropped on a branch
    // has Merge at 0 and Rebase at 1. The helper returns once the operation has ended and checks
    // that no alert came up.
    void choose(int item) {
        QMenu* menu = shownMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_LT(item, menu->actions().size());
        // Failures count as well as completions; otherwise a failed operation would only show up
        // as a timeout.
        const auto finished = [this] {
            return analytics.count(QStringLiteral("git_operation_completed")) +
                   analytics.count(QStringLiteral("git_operation_failed"));
        };
        // Taken before the trigger, so operations from earlier in the same test do not end the
        // wait.
        const auto before = finished();
        menu->actions().at(item)->trigger();
        // Triggering the action from code does not close the menu as a click would, and a menu
        // left open would disturb the next shownMenu().
        menu->close();
        // Some actions read git before they report their start.
        ASSERT_TRUE(processEventsUntil([&] { return finished() > before; }));
        // The operation has reported its end, but work that follows it may still run, and the
        // checks after this read the repository.
        waitForActions();
        EXPECT_EQ(alerts.messages(), QStringList());
    }

    fs::path bare;
    // The order of these members matters: the defaults file lies in this directory and the
    // settings are built on the defaults. It also keeps the test away from the user's own
    // settings.
    QTemporaryDir scratch;
    UserDefaults defaults{scratch.filePath(QStringLiteral("defaults.json"))};
    AppSettings settings{defaults};
    PendingConfirmationStore store;
    std::unique_ptr<CommitListViewModel> model;
    std::unique_ptr<QWidget> host;
    CommitListView* view = nullptr;
};

// Pixels of `rect` in `image` that differ from the colour at `empty`.
int paintedPixels(const QImage& image, const QRect& rect, const QPoint& empty) {
    // The caller has to pass a point where nothing is drawn. Coordinates are used as image pixels,
    // so the picture needs one pixel per widget unit.
    const QRgb background = image.pixel(empty);
    int count = 0;
    // QRect's bottom and right are the last row and column inside it, so both loops include them.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) count += image.pixel(x, y) != background ? 1 : 0;
    }
    return count;
}

}  // namespace

TEST(CommitListViewGitTest, PaintsChipsAndBadgesInTwoOrThreeColumns) {
    Scene s;
    s.fixture.gitOK({"branch", "feature"});
    s.fixture.gitOK({"tag", "v1"});
    // Set before opening, so the table starts with two columns and the later switch has to add the
    // third to a live view.
    s.settings.setShowAuthorAvatars(false);
    s.open();

    EXPECT_EQ(s.view->tableModel().columnCount(), 2);
    s.settings.setShowAuthorAvatars(true);
    drainEvents();
    // The section sizes below need the third column, so the test stops here without it. The
    // avatars go in at index 1, between the branch column and the commits.
    ASSERT_EQ(s.view->tableModel().columnCount(), 3);
    EXPECT_EQ(s.table().horizontalHeader()->sectionSize(1), CommitTableView::avatarColumnWidth);
    EXPECT_EQ(s.table().horizontalHeader()->sectionSize(0), CommitTableView::branchColumnWidth);

    // main, feature and v1 at the head: one chip and "+2"; the first commit has none.
    const BranchChipCell head = s.cell("main");
    ASSERT_TRUE(head.shown);
    // Three refs less the one shown makes 2. origin/main was pushed to this same commit, but it
    // adds nothing because the synced main chip stands for it.
    EXPECT_EQ(head.badgeCount, 2);
    EXPECT_FALSE(head.badgeRect.isEmpty());
    const BranchChipCell first = s.cell("main~1");
    EXPECT_FALSE(first.shown);
    EXPECT_TRUE(first.badgeRect.isEmpty());

    const QImage picture = s.viewport()->grab().toImage();
    // The first commit has no refs, so its branch cell gives the background colour and also serves
    // as the empty example.
    const QRect emptyCell = s.table().visualRect(s.view->tableModel().index(s.rowOf("main~1"), 0));
    const QPoint emptyPoint = emptyCell.center();
    // More changed pixels than the chip is wide means more than a single line was drawn. The badge
    // only has to show a few pixels, as its text is small.
    EXPECT_GT(paintedPixels(picture, head.chipRect, emptyPoint), head.chipRect.width());
    EXPECT_GT(paintedPixels(picture, head.badgeRect, emptyPoint), 4);
    // One pixel is left off on each side so that lines at the cell's edge do not count as painted
    // content.
    EXPECT_EQ(paintedPixels(picture, emptyCell.adjusted(1, 1, -1, -1), emptyPoint), 0);
}

TEST(CommitListViewGitTest, HoverOpensThePopoverAndWheelOrEscapeCloseIt) {
    Scene s;
    s.fixture.gitOK({"branch", "feature"});
    s.open();
    BranchPopoverController& popover = s.model->popover();
    const std::string head = s.rev("main");

    // Only the pointer moves, with no click: hovering over the chip is enough to open the popover.
    QTest::mouseMove(s.viewport(), s.chipPoint("main"));
    drainEvents();
    ASSERT_TRUE(popover.state());
    EXPECT_EQ(popover.state()->commitID, head);
    EXPECT_TRUE(s.popoverOverlay().isVisible());
    // main and feature; origin/main is not listed apart from the synced main chip.
    EXPECT_EQ(s.popoverOverlay().chips().size(), 2u);
    // The owner's badge gives way to the popover.
    EXPECT_TRUE(s.cell("main").badgeRect.isEmpty());

    // A wheel anywhere closes it, and the rows moving under the still pointer open nothing.
    const QPoint global = s.viewport()->mapToGlobal(s.chipPoint("main"));
    // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user.
    QWheelEvent wheel(QPointF(s.chipPoint("main")), QPointF(global), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s.viewport(), &wheel);
    EXPECT_FALSE(popover.state());
    // The same position as before the wheel. Such an event arrives when rows slide under a resting
    // pointer, and the popover would reopen at once if it counted as hovering.
    QMouseEvent still(QEvent::MouseMove, QPointF(s.chipPoint("main")), QPointF(global), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(s.viewport(), &still);
    EXPECT_FALSE(popover.state());
    // One pixel further is a real movement, so hovering works again.
    QTest::mouseMove(s.viewport(), s.chipPoint("main") + QPoint(1, 0));
    drainEvents();
    ASSERT_TRUE(popover.state());

    // Escape closes even a pinned popover and clears the selection.
    s.model->selectCommit(head);
    drainEvents();
    QTest::mouseMove(s.viewport(), s.chipPoint("main"));
    ASSERT_TRUE(popover.state());
    // The pin is there to show that Escape does not go through clear(), which would leave a pinned
    // popover open.
    popover.pinForDelete(kelvane::GitRef("feature", head, kelvane::RefType::localBranch));
    ASSERT_TRUE(popover.isPinned());
    QTest::keyClick(&s.table(), Qt::Key_Escape);
    drainEvents();
    EXPECT_FALSE(popover.state());
    // The selection lives in the model and in the table's selection model, and Escape has to empty
    // both.
    EXPECT_FALSE(s.model->selectedCommitId());
    EXPECT_TRUE(s.table().selectionModel()->selectedRows().isEmpty());

    // Off screen, the history watches no wheel.
    QTest::mouseMove(s.viewport(), s.chipPoint("main") + QPoint(2, 0));
    ASSERT_TRUE(popover.state());
    s.host->hide();
    QWheelEvent elsewhere(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
    // A widget outside the history stands in for the rest of the application. With the history
    // visible a wheel anywhere would close the popover; hidden, it must leave the state alone.
    QWidget other;
    QApplication::sendEvent(&other, &elsewhere);
    EXPECT_TRUE(popover.state());
}

TEST(CommitListViewGitTest, APopoverLeftByItsPinFadesOutAndAScrolledOneGoesAtOnce) {
    Scene s;
    s.fixture.gitOK({"branch", "feature"});
    s.open();
    BranchPopoverController& popover = s.model->popover();
    BranchPopoverOverlay& overlay = s.popoverOverlay();
    const std::string head = s.rev("main");

    QTest::mouseMove(s.viewport(), s.chipPoint("main"));
    drainEvents();
    ASSERT_TRUE(overlay.isVisible());
    popover.pinForDelete(kelvane::GitRef("feature", head, kelvane::RefType::localBranch));
    // Releasing the pin starts the half-second delay, so the state goes at 500 ms and only then
    // does the overlay begin to fade.
    popover.releasePin();
    s.clock.advance(std::chrono::milliseconds(500));
    ASSERT_FALSE(popover.state());
    EXPECT_TRUE(overlay.isVisible()) << "the delayed close eases out";
    s.clock.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(overlay.isVisible());
    // Steps of 16 ms let the animation advance frame by frame. Up to 20 of them add 320 ms to the
    // 100 ms already passed, so a fade that never ends fails the check below instead of hanging
    // the test.
    for (int frame = 0; frame < 20 && overlay.isVisible(); ++frame) s.clock.advance(std::chrono::milliseconds(16));
    EXPECT_FALSE(overlay.isVisible());

    QTest::mouseMove(s.viewport(), s.chipPoint("main") + QPoint(1, 0));
    drainEvents();
    ASSERT_TRUE(overlay.isVisible());
    const QPoint global = s.viewport()->mapToGlobal(s.chipPoint("main"));
    QWheelEvent wheel(QPointF(s.chipPoint("main")), QPointF(global), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s.viewport(), &wheel);
    // Neither the clock nor the event loop has moved since the wheel, so the overlay has to be
    // hidden within the event itself, without a fade.
    EXPECT_FALSE(overlay.isVisible()) << "a scroll closes at once";
}

TEST(CommitListViewGitTest, SearchAndSidebarPicksReachTheTable) {
    Scene s;
    // Placed one commit back so that feature and main have different rows, and a selection can be
    // told from the head's.
    s.fixture.gitOK({"branch", "feature", "main~1"});
    s.open();
    BranchPopoverController& popover = s.model->popover();
    RepositorySelectionController& selection = s.session->selection();

    // A picked branch selects its commit's row.
    s.model->setSelectedBranch("feature");
    // The pick reaches the model's selection with some delay, so the test waits for it before
    // looking at the table.
    ASSERT_TRUE(processEventsUntil([&] { return s.model->selectedCommitId() == s.rev("feature"); }));
    drainEvents();
    const auto rows = s.table().selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front().row(), s.rowOf("feature"));

    // Typing deselects the file and closes the popover, even a pinned one.
    selection.setSelectedFile(GitFile::committed(kelvane::CommittedFile("a.txt", kelvane::GitChangeType::modified())));
    QTest::mouseMove(s.viewport(), s.chipPoint("main"));
    // Hovering is refused while a file is selected, so the popover has to be opened after
    // deselecting it.
    ASSERT_FALSE(popover.state()) << "no popover while a file is shown";
    selection.deselectFile();
    drainEvents();
    QTest::mouseMove(s.viewport(), s.chipPoint("main") + QPoint(1, 0));
    ASSERT_TRUE(popover.state());
    popover.pinForDelete(kelvane::GitRef("main", s.rev("main"), kelvane::RefType::localBranch));
    // Puts a selected file and a pinned popover side by side, a state hovering alone cannot reach,
    // so that typing has both to undo.
    selection.setSelectedFile(GitFile::committed(kelvane::CommittedFile("a.txt", kelvane::GitChangeType::modified())));
    s.searchText().setFocus();
    QTest::keyClicks(&s.searchText(), QStringLiteral("sec"));
    drainEvents();
    EXPECT_EQ(selection.searchQuery(), QStringLiteral("sec"));
    EXPECT_FALSE(selection.selectedFile());
    EXPECT_FALSE(popover.state());

    // Tokens go to the search the same way.
    const QList<SearchToken> tokens{SearchToken{SearchToken::Kind::author, std::nullopt}};
    nemora::testing::namedChild<CommitSearchField>(s.view, QStringLiteral("commitSearchField")).setTokens(tokens);
    EXPECT_EQ(selection.searchTokens(), tokens);
    // Ctrl+A and the first Backspace empty the text "sec". Only the second Backspace finds an
    // empty field and takes the token.
    QTest::keyClick(&s.searchText(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&s.searchText(), Qt::Key_Backspace);
    QTest::keyClick(&s.searchText(), Qt::Key_Backspace);
    EXPECT_TRUE(selection.searchTokens().isEmpty()) << "backspace in empty text takes the last token";
}

TEST(CommitListViewGitTest, CtrlBackspaceAndCtrlCActInTheTableAndOnlyEditTextInTheSearchField) {
    Scene s;
    s.fixture.gitOK({"branch", "feature", "main~1"});
    // A branch with a commit of its own gives "other" a separate row, and going back to main below
    // leaves it free to be deleted.
    s.fixture.gitOK({"checkout", "-q", "-b", "other", "main~1"});
    s.fixture.commitFile("o.txt", "other\n", "other work");
    s.fixture.gitOK({"checkout", "-q", "main"});
    s.open();
    // Gives the table a selected branch, so a shortcut that leaked from the search field would
    // have something to act on.
    s.model->selectCommit(s.rev("feature"));
    drainEvents();

    QLineEdit& field = s.searchText();
    field.setFocus();
    QTest::keyClicks(&field, QStringLiteral("one two"));
    // In a line edit this deletes the word before the cursor, so "one two" becomes "one " with its
    // blank.
    QTest::keyClick(&field, Qt::Key_Backspace, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_C, Qt::ControlModifier);
    drainEvents();
    // Nothing should have started. Waiting still matters, because an action started by mistake
    // would otherwise change the branches only after the checks.
    s.waitForActions();
    EXPECT_EQ(field.text(), QStringLiteral("one "));
    EXPECT_TRUE(s.hasBranch("feature"));
    EXPECT_TRUE(s.hasBranch("other"));
    EXPECT_EQ(s.currentBranch(), "main");
    field.clear();
    // Clearing a line edit from code does not count as a user's edit in Qt, so the model's query
    // is emptied separately.
    s.model->setSearchQuery(QString());
    drainEvents();

    // In the table: Ctrl+C checks out the selected row's branch, Ctrl+Backspace
    // deletes the selected other branch head.
    s.model->selectCommit(s.rev("feature"));
    drainEvents();
    s.table().setFocus();
    QTest::keyClick(&s.table(), Qt::Key_C, Qt::ControlModifier);
    s.waitForActions();
    EXPECT_EQ(s.currentBranch(), "feature");
    // The checkout has moved HEAD, and the table should know that before the next key acts on it.
    s.reload();

    s.model->selectCommit(s.rev("other"));
    drainEvents();
    s.table().setFocus();
    // "other" is selected while feature is checked out, so the key finds a branch head that is not
    // the current one.
    QTest::keyClick(&s.table(), Qt::Key_Backspace, Qt::ControlModifier);
    s.waitForActions();
    EXPECT_FALSE(s.hasBranch("other"));
    EXPECT_EQ(s.alerts.messages(), QStringList());
}

TEST(CommitListViewGitTest, DroppingABranchOnABranchMergesWithAMergeCommitOrRebases) {
    Scene s;
    // feature starts at main and gets one commit, so git could simply fast-forward main. The merge
    // check below depends on that.
    s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
    s.fixture.commitFile("f.txt", "feature\n", "feature work");
    s.fixture.gitOK({"checkout", "-q", "main"});
    s.open();

    ASSERT_TRUE(s.drop(QStringLiteral("feature"), "main"));
    EXPECT_EQ(s.dropMenuTitles(), (QStringList{QStringLiteral("Merge"), QStringLiteral("Rebase")}));
    // Read before the merge, so the second parent is compared with the tip as it was when dropped.
    const std::string featureTip = s.rev("feature");
    s.choose(0);
    // --no-ff: a merge commit even where a fast-forward was possible.
    EXPECT_EQ(s.rev("main^2"), featureTip);
    EXPECT_EQ(s.currentBranch(), "main");
    EXPECT_EQ(s.shownMenu(), nullptr);

    // feature onto main, which has moved on since.
    s.reload();
    s.fixture.gitOK({"checkout", "-q", "feature"});
    // This commit sits on the old feature tip, which main already contains through the merge. A
    // rebase therefore has one commit to replay, and its parent becomes main itself, which
    // feature~1 checks.
    s.fixture.commitFile("g.txt", "more\n", "more feature work");
    s.fixture.gitOK({"checkout", "-q", "main"});
    s.reload();
    ASSERT_TRUE(s.drop(QStringLiteral("feature"), "main"));
    s.choose(1);
    EXPECT_EQ(s.rev("feature~1"), s.rev("main"));
}

TEST(CommitListViewGitTest, DroppingATagMovesItAndPushesItToOrigin) {
    Scene s;
    // The tag starts on the older commit and is pushed there, so origin already holds a different
    // value that the move has to replace.
    s.fixture.gitOK({"tag", "release-1", "main~1"});
    s.fixture.gitOK({"push", "-q", "origin", "release-1"});
    s.open();

    // A tag's chip is dragged as its full ref name, which keeps it apart from a branch of the same
    // name.
    ASSERT_TRUE(s.drop(QStringLiteral("refs/tags/release-1"), "main"));
    ASSERT_EQ(s.dropMenuTitles().size(), 2);
    EXPECT_TRUE(s.dropMenuTitles().at(1).contains(QStringLiteral("release-1")));
    // The second item both moves the tag and pushes it; the local and the remote value are checked
    // separately below.
    s.choose(1);
    // The suffix leads from an annotated tag to its commit, so the check holds for either sort of
    // tag.
    EXPECT_EQ(s.rev("release-1^{commit}"), s.rev("main"));
    const std::string remote = s.fixture.gitOK({"ls-remote", "origin", "refs/tags/release-1"});
    // ls-remote prints the hash, 40 hex digits for SHA-1, before the ref's name. It is compared
    // with the tag ref itself, as origin stores the same object.
    EXPECT_EQ(remote.substr(0, 40), s.rev("release-1"));
}

TEST(CommitListViewGitTest, DropsOfAnythingButThisRepositorysRefsOpenNothing) {
    Scene s;
    s.fixture.gitOK({"branch", "feature", "main~1"});
    s.open();
    const std::string before = s.rev("main");
    // main on itself is no operation, and "HEAD" is main here because main is checked out. The
    // rest are plain text, option-like strings and a tag that does not exist.
    for (const QString& text : {QStringLiteral("main"), QStringLiteral("some text from a mail"),
                                QStringLiteral("--exec=touch x"), QStringLiteral("refs/tags/--delete"),
                                QStringLiteral("HEAD"), QStringLiteral("refs/tags/unknown")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(s.drop(text, "main"));
        EXPECT_EQ(s.shownMenu(), nullptr);
    }
    EXPECT_EQ(s.rev("main"), before);
    // The file would exist if the dropped text had reached git as an option and been run.
    EXPECT_FALSE(fs::exists(s.fixture.repo() / "x"));
}

TEST(CommitListViewGitTest, ADetachedHeadMergesByItsCommitAndRemoteOrHeadTargetsOnlyRebase) {
    Scene s;
    s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
    s.fixture.commitFile("f.txt", "feature\n", "feature work");
    s.fixture.gitOK({"checkout", "-q", "main"});
    // Left unpushed on purpose: origin/main stays one commit behind main and so has a row and a
    // chip of its own to drop on.
    s.fixture.commitFile("m.txt", "main\n", "main work, not pushed");
    s.fixture.gitOK({"checkout", "-q", "--detach", "feature"});
    // Moves HEAD past feature to a commit no branch points to, so the HEAD chip has its own row.
    s.fixture.commitFile("d.txt", "detached\n", "on a detached head");
    // Noted now, since the merge below has to bring in this commit whatever HEAD means by then.
    const std::string detached = s.rev("HEAD");
    s.open();

    // Onto origin/main (its own row) and onto the HEAD chip: rebase only.
    ASSERT_TRUE(s.drop(QStringLiteral("feature"), "origin/main"));
    EXPECT_EQ(s.dropMenuTitles(), QStringList{QStringLiteral("Rebase")});
    // Closed without a choice, because shownMenu() treats two visible menus as a failure.
    s.shownMenu()->close();
    drainEvents();
    // Checked first, as the next line reads the ref through it.
    ASSERT_TRUE(s.cell("HEAD").shown);
    EXPECT_EQ(s.cell("HEAD").shown->ref.name, "HEAD");
    ASSERT_TRUE(s.drop(QStringLiteral("main"), "HEAD"));
    EXPECT_EQ(s.dropMenuTitles(), QStringList{QStringLiteral("Rebase")});
    s.shownMenu()->close();
    drainEvents();

    // "HEAD" dropped on main merges the detached commit, not main into itself.
    const std::string mainBefore = s.rev("main");
    // The same text was refused on main in the test above, where HEAD was main itself. Here it is
    // a different commit, so it can be merged.
    ASSERT_TRUE(s.drop(QStringLiteral("HEAD"), "main"));
    s.choose(0);
    EXPECT_EQ(s.rev("main^1"), mainBefore);
    // The first parent is main as it was and the second the detached commit. If the name were
    // resolved only after switching to main, it would mean main and there would be nothing to
    // merge.
    EXPECT_EQ(s.rev("main^2"), detached);
}

}  // namespace commit_list_view_git_tests
