/*
 * Puts several line tables side by side in one window and checks how a group keeps their scroll
 * positions together. A pane's scroll bar change reaches the group through a bounds observation,
 * and the group then moves the other panes. With hunk maps, it matches the row at the middle of
 * the leading view to the same hunk or gap in each peer; without a match, it scales by scroll
 * range. Further tests cover jumps to a hunk, retries before layout, and updates that must not
 * move the peers.
 */
#include "DesignSystem/Tables/BoundsChangeObservation.h"
#include "DesignSystem/Tables/HoverTableView.h"
#include "Support/LineTableModel.h"
#include "DesignSystem/Tables/ScrollSyncEntry.h"
#include "DesignSystem/Tables/ScrollSyncGroup.h"
#include "DesignSystem/Tables/ScrollSyncState.h"
#include "Support/TaskWait.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace scroll_sync_group_tests {

using namespace nemora;

namespace {

// Ten rows of 20 pixels; tests subtract half of it to put a chosen row in the middle of the view.
constexpr int paneHeight = 200;

// Each triple is a hunk id, or none for a gap, with its first row and the row after its last.
std::vector<HunkSegment> layout(std::initializer_list<std::tuple<std::optional<int>, int, int>> segments) {
    std::vector<HunkSegment> result;
    for (const auto& [hunkID, lower, upper] : segments) result.push_back({hunkID, {lower, upper}});
    return result;
}

constexpr std::nullopt_t gap = std::nullopt;

// One pane: a line table in the shared window, reporting its scrolls to the group.
struct Pane {
    // The width is 300 pixels, so textWidth beyond that becomes the horizontal scroll range.
    Pane(int rowHeight, int rows, int textWidth, int x, QWidget* window) : model(1), table(rowHeight, window) {
        setRowCount(rows);
        table.setModel(&model);
        table.setColumnWidth(0, textWidth);
        table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table.setGeometry(x, 0, 300, paneHeight);
    }

    void setRowCount(int rows) { model.setRows(std::vector<LineTableModel::Row>(static_cast<std::size_t>(rows))); }
    QScrollBar& vertical() { return *table.verticalScrollBar(); }
    QScrollBar& horizontal() { return *table.horizontalScrollBar(); }
    QPoint origin() { return {horizontal().value(), vertical().value()}; }
    // What a user's wheel or scroller does.
    void userScroll(int x, int y) {
        horizontal().setValue(x);
        vertical().setValue(y);
    }

    // The order matters on destruction: the observation ends first, then the table it watches
    // goes, and last the model.
    LineTableModel model;
    HoverTableView table;
    NotificationObservation observation;
};

class ScrollSyncGroupTests : public ::testing::Test {
protected:
    void SetUp() override { window.resize(1000, paneHeight); }

    // The returned reference stays valid as more panes are added, because the vector moves only
    // the pointers. The area is registered before it is observed, so the group knows it by its
    // first report.
    Pane& addPane(int rowHeight, int rows, int textWidth = 300) {
        panes.push_back(std::make_unique<Pane>(rowHeight, rows, textWidth, 310 * static_cast<int>(panes.size()), &window));
        Pane& pane = *panes.back();
        group.registerScrollArea(&pane.table);
        pane.observation = observeBoundsChanges(pane.table, [this](QAbstractScrollArea& area) { group.scrollViewDidScroll(&area); });
        return pane;
    }

    void show() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        nemora::testing::drainEvents();
    }

    // The conflict panes of one hunk (7) that takes 4 rows in ours, 10 in theirs, 6 in the output.
    void addConflictPanes() {
        ours = &addPane(20, 60);
        theirs = &addPane(20, 66);
        output = &addPane(20, 62);
        group.updateHunkMap(layout({{gap, 0, 20}, {7, 20, 24}, {gap, 24, 60}}), &ours->table);
        group.updateHunkMap(layout({{gap, 0, 20}, {7, 20, 30}, {gap, 30, 66}}), &theirs->table);
        group.updateHunkMap(layout({{gap, 0, 20}, {7, 20, 26}, {gap, 26, 62}}), &output->table);
    }

    // Declared before the panes so that it is destroyed after them. The tables are its child
    // widgets but also members of their panes; if the window went first, it would delete them
    // itself. The group likewise outlives the observations that call it.
    QWidget window;
    ScrollSyncGroup group;
    std::vector<std::unique_ptr<Pane>> panes;
    Pane* ours = nullptr;
    Pane* theirs = nullptr;
    Pane* output = nullptr;
};

TEST(ScrollSyncEntryTests, LocatesRowsInSegmentsAndGapsByOrdinal) {
    ScrollSyncEntry entry(nullptr);
    // Segment 3 is hunk 2 with no rows, so a lookup of row 30 must pass over it to segment 4. An
    // upper bound is exclusive: row 12 starts segment 2 rather than ending segment 1.
    entry.setSegments(layout({{gap, 0, 10}, {1, 10, 12}, {gap, 12, 30}, {2, 30, 30}, {3, 30, 35}, {gap, 35, 50}}));

    struct Case {
        double row;
        std::optional<std::size_t> segment;
        double fraction;
    };
    // The fraction is the way through the segment: row 34 is 4 of 5 rows into 30 to 35, so 0.8,
    // and row 40 is 5 of 15 into the last gap.
    const Case cases[] = {
        {0, 0, 0},      {5, 0, 0.5},  {11, 1, 0.5}, {12, 2, 0},
        {30, 4, 0},     {34, 4, 0.8}, {40, 5, 1.0 / 3},
        {50, 5, 1},     {900, 5, 1},  // below every segment: the last one, all the way through
        {-1, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const auto location = entry.segmentAndFraction(c.row);
        ASSERT_EQ(location.has_value(), c.segment.has_value()) << c.row;
        if (!location) continue;
        EXPECT_EQ(location->segIndex, *c.segment) << c.row;
        EXPECT_DOUBLE_EQ(location->fraction, c.fraction) << c.row;
    }

    // Gaps are numbered without the hunks between them: segments 0, 2 and 5 are gaps 0, 1 and 2.
    EXPECT_EQ(entry.gapOrdinal(0), 0u);
    EXPECT_EQ(entry.gapOrdinal(2), 1u);
    EXPECT_EQ(entry.gapOrdinal(5), 2u);
    EXPECT_EQ(entry.segIndexForGapOrdinal(2), 5u);
    EXPECT_EQ(entry.segIndexForGapOrdinal(3), std::nullopt);
    // Looks up by hunk id, not by position: hunk 3 is at index 4.
    EXPECT_EQ(entry.segIndex(3), 4u);
    EXPECT_EQ(entry.segIndex(9), std::nullopt);
}

TEST_F(ScrollSyncGroupTests, PanesWithoutHunksFollowProportionallyAndShareTheHorizontalPosition) {
    Pane& left = addPane(16, 300, 1000);   // vertical maximum 4600, horizontal 700
    Pane& right = addPane(16, 150, 600);   // vertical maximum 2200, horizontal 300
    show();
    ASSERT_EQ(left.vertical().maximum(), 4600);
    ASSERT_EQ(right.vertical().maximum(), 2200);
    QSignalSpy leftMoves(&left.vertical(), &QScrollBar::valueChanged);

    left.userScroll(0, 1380);
    // 1380 of 4600 is 0.3, and 0.3 of 2200 is 660.
    EXPECT_EQ(right.origin(), QPoint(0, 660));
    left.userScroll(250, 1380);
    EXPECT_EQ(right.origin(), QPoint(250, 660));
    left.userScroll(700, 0);
    EXPECT_EQ(right.origin(), QPoint(300, 0)) << "limited to the peer's own range";

    right.userScroll(0, 1100);
    EXPECT_EQ(left.origin(), QPoint(0, 2300));
    // The three are 1380, back to 0, and 2300. Setting 1380 a second time changes nothing and so
    // emits no signal.
    EXPECT_EQ(leftMoves.count(), 3) << "a follower's own report never moves the leader back";
}

TEST_F(ScrollSyncGroupTests, ConflictPanesFollowHunkByHunk) {
    addConflictPanes();
    show();

    // The middle of the ours view at the middle of hunk 7 (row 22).
    ours->userScroll(0, 22 * 20 - paneHeight / 2);
    // Row 22 is halfway through the 4 rows of ours, which is row 25 in the 10 rows of theirs and
    // row 23 in the 6 of the output.
    EXPECT_EQ(theirs->origin().y(), 25 * 20 - paneHeight / 2);
    EXPECT_EQ(output->origin().y(), 23 * 20 - paneHeight / 2);
}

TEST_F(ScrollSyncGroupTests, GapsMatchByOrdinalAndAPeerWithoutThatGapFollowsProportionally) {
    Pane& a = addPane(20, 100);
    Pane& b = addPane(20, 108);
    Pane& c = addPane(20, 40);
    group.updateHunkMap(layout({{gap, 0, 10}, {1, 10, 12}, {gap, 12, 30}, {2, 30, 35}, {gap, 35, 60}, {3, 60, 62}, {gap, 62, 100}}), &a.table);
    group.updateHunkMap(layout({{gap, 0, 10}, {1, 10, 15}, {gap, 15, 33}, {2, 33, 36}, {gap, 36, 61}, {3, 61, 70}, {gap, 70, 108}}), &b.table);
    group.updateHunkMap(layout({{gap, 0, 10}, {1, 10, 12}, {gap, 12, 30}, {2, 30, 35}, {3, 35, 40}}), &c.table);
    show();

    // Middle row 40: a fifth of the way into the third gap.
    a.userScroll(0, 40 * 20 - paneHeight / 2);
    // Row 40 is 5 of 25 rows into the gap from 35 to 60; a fifth of the gap from 36 to 61 in b is
    // row 41.
    EXPECT_EQ(b.origin().y(), 41 * 20 - paneHeight / 2);
    // c has only two gaps, so it scales instead: a is at 700 of its 1800 range and c can scroll
    // 600, which gives 233.
    EXPECT_EQ(c.origin().y(), qRound(600.0 * 700 / 1800));
}

TEST_F(ScrollSyncGroupTests, ReportsEachVisibleHunkOnceAndNeverAGap) {
    Pane& a = addPane(20, 100);
    addPane(20, 100);
    group.updateHunkMap(layout({{gap, 0, 10}, {1, 10, 12}, {gap, 12, 30}, {2, 30, 35}, {gap, 35, 60}, {3, 60, 62}, {gap, 62, 100}}), &a.table);
    show();
    QSignalSpy reports(&group, &ScrollSyncGroup::visibleHunkChanged);

    // Steps of half a row make several stops on each hunk, so a repeated report would show up. At
    // 1300 the middle is row 70, past hunk 3.
    for (int y = 0; y <= 1300; y += 10) a.userScroll(0, y);
    std::vector<int> reported;
    for (const auto& report : reports) reported.push_back(report[0].toInt());
    EXPECT_EQ(reported, (std::vector<int>{1, 2, 3}));
}

TEST_F(ScrollSyncGroupTests, AJumpCentresTheHunkAtTheLeftEdgeAndOneVersionScrollsOnce) {
    addConflictPanes();
    show();
    ours->userScroll(40, 0);
    ScrollSyncState state;
    // One request thus reaches the group three times with the same version, and only the first may
    // scroll.
    for (int i = 0; i < 3; ++i) {
        // Each pane's coordinator hears the notice and asks for the jump.
        QObject::connect(&state, &ScrollSyncState::jumpVersionChanged, &group,
                         [&] { group.scrollAll(*state.jumpToHunkID(), state.jumpVersion(), 20); });
    }
    std::vector<std::unique_ptr<QSignalSpy>> moves;
    for (const auto& pane : panes) moves.push_back(std::make_unique<QSignalSpy>(&pane->vertical(), &QScrollBar::valueChanged));

    state.requestJump(7);

    // Row 20 starts at 400; taking off half of the 180 pixels left beside one row gives 310. The
    // hunk starts at row 20 in all three panes, so they share the target.
    const int centred = 20 * 20 - (paneHeight - 20) / 2;
    for (std::size_t i = 0; i < panes.size(); ++i) {
        EXPECT_EQ(panes[i]->origin(), QPoint(0, centred)) << i;
        EXPECT_EQ(moves[i]->count(), 1) << i;
    }
    EXPECT_EQ(group.lastAppliedJumpVersion(), 1);
}

TEST_F(ScrollSyncGroupTests, AJumpBeforeLayoutRetriesOnTheNextTurnsTwentyTimes) {
    addConflictPanes();
    const int centred = 20 * 20 - (paneHeight - 20) / 2;
    // Each pass of the event loop runs one retry; the tables get their size
    // when the window is shown, after `turnsHidden` passes.
    struct Case {
        int turnsHidden;
        int expectedY;
    };
    // After 19 hidden passes one of the twenty retries is left to run once the window shows; after
    // 20 they are used up and the view stays at the top.
    const Case cases[] = {{0, centred}, {19, centred}, {20, 0}};
    int version = 0;
    for (const Case& c : cases) {
        window.hide();
        ours->userScroll(0, 0);
        nemora::testing::drainEvents();
        // Each case needs a new version, because one already applied is not scrolled to again.
        group.scrollAll(7, ++version, 20);
        nemora::testing::drainEvents(c.turnsHidden);
        EXPECT_EQ(ours->origin().y(), 0);
        show();
        EXPECT_EQ(ours->origin().y(), c.expectedY) << c.turnsHidden << " turns hidden";
    }
}

TEST_F(ScrollSyncGroupTests, StructuralUpdatesAndSilentScrollsMoveNoPeer) {
    addConflictPanes();
    show();
    group.performStructuralUpdate([&] {
        ours->setRowCount(80);
        ours->table.doItemsLayout();
        // Moves the scroll bar inside the update, where the report it causes must not lead the
        // peers.
        ours->vertical().setValue(500);
    });
    EXPECT_EQ(ours->origin().y(), 500);
    group.scrollSilently(&theirs->table, QPoint(0, 300));
    EXPECT_EQ(theirs->origin().y(), 300);
    EXPECT_EQ(ours->origin().y(), 500);
    EXPECT_EQ(output->origin().y(), 0);
    // Both are over: the user's next scroll leads again.
    output->userScroll(0, 100);
    // The middle is row 10, in the first gap, which is the same in all panes, so the peer gets the
    // same offset.
    EXPECT_EQ(theirs->origin().y(), 100);
}

TEST_F(ScrollSyncGroupTests, NewContentRecentresAJumpedToHunkUntilTheUserScrolls) {
    addConflictPanes();
    show();
    group.scrollAll(7, 1, 20);

    // Rows arrive above hunk 7 in ours, more than the old scroll range could reach.
    auto reloadOurs = [&](int shift) {
        // The rows change before the map does, so the longer scroll range can exist when the new
        // map re-centres the hunk.
        group.performStructuralUpdate([&] { ours->setRowCount(60 + shift); });
        group.updateHunkMap(layout({{gap, 0, 20 + shift}, {7, 20 + shift, 24 + shift}, {gap, 24 + shift, 60 + shift}}),
                            &ours->table);
    };
    reloadOurs(60);
    // 1600 - 90 = 1510, while the old 60 rows allowed at most 1000.
    EXPECT_EQ(ours->origin().y(), 80 * 20 - (paneHeight - 20) / 2);
    // The middle of ours lies an eighth into hunk 7; theirs follows there.
    EXPECT_EQ(theirs->origin().y(), qRound((20 + 1.25) * 20 - paneHeight / 2.0));

    // A scroll by the user ends the re-centring, so the following reload and map change must leave
    // both panes at the top.
    ours->userScroll(0, 0);
    reloadOurs(70);
    EXPECT_EQ(ours->origin().y(), 0);
    group.updateHunkMap(layout({{gap, 0, 25}, {7, 25, 35}, {gap, 35, 71}}), &theirs->table);
    EXPECT_EQ(theirs->origin().y(), 0) << "a peer stops re-centring once the user has scrolled";
    EXPECT_EQ(ours->origin().y(), 0);
}

}  // namespace

}  // namespace scroll_sync_group_tests
