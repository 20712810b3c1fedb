// The commit history widget over the scripted engine: the window keeps
// painting and answering while git holds a load, and a reordering of the
// rows (the one change that resets the table) keeps the selection and the
// scroll position.
#include "Features/CommitList/CommitListView.h"

#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "Features/CommitList/BranchChipCell.h"
#include "Features/CommitList/BranchPopoverController.h"
#include "Features/CommitList/CommitListViewModel.h"
#include "Features/CommitList/CommitListWorld.h"
#include "Features/CommitList/CommitTableModel.h"
#include "Features/CommitList/CommitTableView.h"
#include "Features/Confirmations/PendingConfirmationStore.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace commit_list_view_tests {

using namespace nemora;
using nemora::testing::CommitListWorld;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

// Numbers the commits from the newest down, because history() takes its list newest first: ids(30)
// runs from c0, which becomes the head, to c29, the oldest. A test can therefore read a commit's
// row straight from its id.
std::vector<std::string> ids(int count) {
    std::vector<std::string> result;
    for (int index = 0; index < count; ++index) result.push_back("c" + std::to_string(index));
    return result;
}

// Member order matters here. Settings are built on defaults, which need the scratch directory, and
// all of them have to outlive the view that refers to them. Host comes after them, so it is
// destroyed first and deletes its child view while model, store and settings still exist. The
// world is held by reference through its session, so a test declares it before the screen.
struct Screen {
    explicit Screen(CommitListWorld& world) : model(world.session) {
        auto* layout = new QVBoxLayout(&host);
        view = new CommitListView(model, store, settings, nullptr, world.clock, &host);
        layout->addWidget(view);
        host.resize(800, 300);
        host.show();
        // Painting and row geometry need a window that is really on screen. A gtest ASSERT cannot
        // be used in a constructor, so a failure here is recorded and the test carries on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        drainEvents();
    }

    QTemporaryDir scratch;
    UserDefaults defaults{scratch.filePath(QStringLiteral("defaults.json"))};
    AppSettings settings{defaults};
    PendingConfirmationStore store;
    CommitListViewModel model;
    QWidget host;
    CommitListView* view = nullptr;
};

}  // namespace

TEST(CommitListViewTest, TheWindowKeepsPaintingWhileGitHoldsALoad) {
    CommitListWorld world;
    world.history(ids(30));
    world.ref("c0", "main", kelvane::RefType::localBranch);
    world.load();
    Screen screen(world);
    ASSERT_EQ(screen.view->tableModel().rowCount(), 30);

    // The hold has to be in place before the refresh starts, or the load could run through.
    // Waiting until the call is entered proves that git is busy during all the checks up to the
    // release.
    auto held = world.fake->hold(&kelvane::GitRepositoryProtocol::getAllCommits);
    auto refreshing = world.context().refreshCommits();
    ASSERT_TRUE(held.waitUntilEntered());

    // git has the load; the GUI thread still paints, scrolls and opens the popover.
    int painted = 0;
    struct PaintCounter : QObject {
        int& count;
        explicit PaintCounter(int& count) : count(count) {}
        // Returning false lets the event go on to the viewport, so the table still paints as usual
        // while being counted.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++count;
            return false;
        }
    } counter(painted);
    // A scroll area draws its contents in its viewport, so the paint events arrive there and not
    // at the table itself.
    screen.view->table().viewport()->installEventFilter(&counter);
    screen.view->table().verticalScrollBar()->setValue(48);
    // repaint() paints before it returns, whereas update() would only queue the event, so the
    // count can be checked on the next line without running the event loop.
    screen.view->table().viewport()->repaint();
    EXPECT_GT(painted, 0);
    EXPECT_FALSE(screen.view->grab().isNull());
    // The chip's rectangle is used below as a viewport position, so row 0 has to be back in view
    // first. That row has a chip because main was put on c0.
    screen.view->table().verticalScrollBar()->setValue(0);
    QTest::mouseMove(screen.view->table().viewport(), screen.view->table().chipCellAt(0).chipRect.center());
    EXPECT_TRUE(screen.model.popover().state());
    screen.view->table().viewport()->removeEventFilter(&counter);

    // Release comes before the wait: the refresh is stuck inside the held call and could not
    // finish otherwise.
    held.release();
    waitForTask(std::move(refreshing));
}

TEST(CommitListViewTest, AReorderResetsTheTableButKeepsTheSelectionAndTheScroll) {
    CommitListWorld world;
    world.history(ids(200));
    world.load();
    Screen screen(world);
    CommitTableView& table = screen.view->table();
    // Both spies start after the first load has been shown, so they count only what the two
    // refreshes below cause.
    QSignalSpy resets(&screen.view->tableModel(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&screen.view->tableModel(), &QAbstractItemModel::rowsInserted);

    screen.model.selectCommit(std::string("c120"));
    drainEvents();
    // Set after the selection's events are drained, so that any scrolling the selection does is
    // overwritten. The extra 5 pixels leave the top row partly cut off; a restore that only went
    // back to a row boundary would miss the exact value checked below.
    table.verticalScrollBar()->setValue(100 * CommitTableModel::rowHeight + 5);
    const std::string top = screen.view->tableModel().row(table.rowAt(0)).id();

    // The two newest commits change places: rows above the view moved.
    auto reordered = ids(200);
    // The same ids in another order, c1, c0, c2 and so on, cannot be told as rows put in or taken
    // out. Rows 100 and 120 keep their places, so the scroll value and the top commit must both
    // come out unchanged.
    std::swap(reordered[0], reordered[1]);
    world.history(reordered);
    waitForTask(world.context().refreshCommits());
    drainEvents();
    ASSERT_EQ(resets.count(), 1);
    EXPECT_EQ(screen.view->tableModel().row(0).id(), "c1");
    EXPECT_EQ(screen.view->tableModel().row(table.rowAt(0)).id(), top);
    EXPECT_EQ(table.verticalScrollBar()->value(), 100 * CommitTableModel::rowHeight + 5);
    // A model reset clears Qt's selection model, so a row found selected here was selected again
    // after the reset.
    const auto selected = table.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(screen.view->tableModel().row(selected.front().row()).id(), "c120");

    // One new commit is one inserted row, not a reset.
    reordered.insert(reordered.begin(), "new");
    world.history(reordered);
    waitForTask(world.context().refreshCommits());
    drainEvents();
    // The spies keep counting over the whole test: resets stays at the 1 from the reordering, and
    // the single insertion also shows that the reordering inserted nothing.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(screen.view->tableModel().rowCount(), 201);
}

// Home and End (with or without Ctrl) select the newest and the oldest
// commit, as in any list.
TEST(CommitListViewTest, HomeAndEndSelectTheFirstAndLastCommit) {
    CommitListWorld world;
    world.history(ids(100));
    world.load();
    Screen screen(world);
    CommitTableView& table = screen.view->table();
    // Starts in the middle so that the first key has to move the selection. The cases then build
    // on each other, c40 to c99 to c0 to c99 to c0, and none begins on the commit it expects.
    screen.model.selectCommit(std::string("c40"));
    drainEvents();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* expected;
    } cases[] = {{Qt::Key_End, Qt::NoModifier, "c99"},
                 {Qt::Key_Home, Qt::NoModifier, "c0"},
                 {Qt::Key_End, Qt::ControlModifier, "c99"},
                 {Qt::Key_Home, Qt::ControlModifier, "c0"}};
    for (const auto& c : cases) {
        QTest::keyClick(&table, c.key, c.modifiers);
        drainEvents();
        EXPECT_EQ(screen.model.selectedCommitId(), std::optional<std::string>(c.expected)) << c.key << " " << c.modifiers;
        // The target row, 0 for Home and 99 for End, has to lie between both ends of the visible
        // range; for End that means first <= 99 <= second.
        EXPECT_EQ(table.visibleRowRange().first <= (c.key == Qt::Key_Home ? 0 : 99) &&
                      (c.key == Qt::Key_Home ? 0 : 99) <= table.visibleRowRange().second,
                  true)
            << "the row is scrolled into view";
    }
}

}  // namespace commit_list_view_tests
