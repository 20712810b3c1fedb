// One conflict pane's table fed scripted projections: which of the six ways
// of adopting rows runs is read from the model's signals, and the scroll
// position, jumps, the text column and the hover button are checked on a
// real (offscreen) table.
#include "Features/Conflict/View/ConflictTableCoordinator.h"

#include "DesignSystem/Components/HoverActionButton.h"
#include "DesignSystem/Components/HoverActionButtonController.h"
#include "DesignSystem/Tables/HoverTableView.h"
#include "DesignSystem/Tables/LineTableMetrics.h"
#include "DesignSystem/Tables/LineTableRole.h"
#include "DesignSystem/Tables/ScrollSyncGroup.h"
#include "DesignSystem/Tables/ScrollSyncState.h"
#include "Features/Conflict/Projection/PaneProjection.h"
#include "Features/Conflict/View/ConflictPalette.h"
#include "Features/Conflict/View/ConflictPaneModel.h"
#include "Support/PaintedFill.h"
#include "Support/TaskWait.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtMath>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace conflict_table_coordinator_tests {

using namespace nemora;
using nemora::testing::processEventsUntil;
using Path = ConflictTableCoordinator::ApplyPath;

namespace {

// Shape of one hunk for sidePane, where its place in the vector becomes the hunk's id. An empty
// `chosen` leaves every line unticked, and its entries must lie in 0..lines-1 because sidePane
// compares only the set's size with `lines`.
struct HunkShape {
    int lines = 2;
    std::set<int> chosen;  // line indexes
};

// `gap` context lines before each hunk and after the last. The select-all
// checkbox sits on each hunk's middle row.
PaneProjection sidePane(const std::vector<HunkShape>& hunks, int gap = 8, const std::string& suffix = "",
                        ConflictSide side = ConflictSide::ours) {
    // With the default gap, hunks of 2 and 3 lines give context rows 0..7, hunk rows 8..9, context
    // 10..17, hunk rows 18..20 and context 21..28, 29 rows in all. The row numbers expected by the
    // tests below are worked out from this layout.
    PaneProjection pane;
    // Numbers that do not depend on the hunks' sizes, so a patched pane
    // equals one built whole.
    int contextNumber = 1;
    // The counter is captured by reference and runs on from one gap to the next: with gap 8 the
    // second gap starts at number 9, whatever the size of the hunk between them.
    const auto context = [&] {
        for (int i = 0; i < gap; ++i, ++contextNumber) {
            pane.rows.push_back(ConflictRow::context("context " + std::to_string(contextNumber), contextNumber));
        }
    };
    for (std::size_t h = 0; h < hunks.size(); ++h) {
        context();
        std::vector<ConflictRow> rows;
        const int id = static_cast<int>(h);
        // True only when the whole hunk is ticked: {2, {0, 1}} gives true, {2, {1}} gives false.
        // Each row of the hunk carries the same value.
        const bool all = static_cast<int>(hunks[h].chosen.size()) == hunks[h].lines;
        for (int i = 0; i < hunks[h].lines; ++i) {
            const int lineNumber = 1000 * (id + 1) + i;
            std::optional<ConflictToggleAction> selectAll;
            // Integer division puts the checkbox at index 1 for 2 or 3 lines and at index 2 for 4
            // or 5, so it changes rows when a hunk grows from 2 to 4.
            if (i == hunks[h].lines / 2) selectAll = ConflictToggleAction::all(id, side);
            rows.push_back(ConflictRow::hunkLine("line " + std::to_string(i) + " of hunk " + std::to_string(h) + suffix,
                                                 lineNumber, side, ConflictToggleAction::line(id, i, side),
                                                 hunks[h].chosen.contains(i), selectAll, all));
        }
        // Going through append ties these rows to the id, so that hunkRanges can find them again.
        // Context rows are pushed straight into `rows` and belong to no hunk.
        pane.append(std::move(rows), id);
    }
    context();
    return pane;
}

// A pane whose hunk `id` changed from `before` to `after` as a click records it.
PaneProjection patched(const std::vector<HunkShape>& before, int id, const HunkShape& after, int gap = 8) {
    // Starts from the old pane and swaps one hunk's rows through replaceRows, since it is that
    // recorded change that lets apply patch. A pane built whole with the same rows would carry no
    // record and lead to a reload.
    PaneProjection pane = sidePane(before, gap);
    const PaneProjection target = [&] {
        auto hunks = before;
        hunks[static_cast<std::size_t>(id)] = after;
        return sidePane(hunks, gap);
    }();
    // The range is half-open, as the iterator arithmetic below needs. A hunk grown to 4 lines
    // after 8 context rows has 8..<12, which copies rows 8, 9, 10 and 11.
    const IndexRange range = target.hunkRanges[static_cast<std::size_t>(id)].second;
    std::vector<ConflictRow> rows(target.rows.begin() + range.lowerBound, target.rows.begin() + range.upperBound);
    pane.replaceRows(id, std::move(rows));
    // Checks the helper itself: a patched pane must equal the one built whole, or a later mismatch
    // in the model could come from the test data instead of the coordinator.
    EXPECT_EQ(pane.rows, target.rows);
    return pane;
}

// A shown table with its coordinator, and a log of the actions it asks for. The coordinator is
// built from references to `table` and `group`, so both must stay declared above it: members are
// constructed in that order and destroyed in reverse.
struct Table {
    ScrollSyncGroup group;
    ScrollSyncState state;
    HoverTableView table{ConflictPaneModel::rowHeight};
    ConflictTableCoordinator coordinator{table, group};
    std::vector<ConflictToggleAction> dispatched;

    explicit Table(QSize size = {600, 200}) {
        table.resize(size);
        table.show();
        QObject::connect(&coordinator, &ConflictTableCoordinator::toggleRequested,
                         [this](const ConflictToggleAction& action) { dispatched.push_back(action); });
        // Without this a jump request would reach the coordinator only with the next apply. The
        // jump test relies on a request being carried out with no apply after it.
        coordinator.observeScrollState(state);
    }

    ConflictPaneModel& model() { return coordinator.model(); }
    Path apply(const PaneProjection& pane, std::int64_t version) { return coordinator.apply(pane, version, state); }
    // Gives a point in content coordinates, as handleMouseMoved is fed here: the horizontal scroll
    // value is added back and the vertical one is never subtracted. Rows are taken as 20 pixels
    // high, so row 9 has its middle at y = 190.
    QPointF middleOf(int row, int column = ConflictPaneModel::textColumn) const {
        return {table.columnViewportPosition(column) + table.columnWidth(column) / 2.0 + table.horizontalScrollBar()->value(),
                row * 20.0 + 10.0};
    }
};

// Spies count only from their construction, so each block makes a new Signals just before the
// apply it measures. For inserted and removed rows, argument 0 is the parent and arguments 1 and 2
// are the first and last row.
struct Signals {
    QSignalSpy reset, inserted, removed, changed;
    explicit Signals(ConflictPaneModel& model)
        : reset(&model, &QAbstractItemModel::modelReset),
          inserted(&model, &QAbstractItemModel::rowsInserted),
          removed(&model, &QAbstractItemModel::rowsRemoved),
          changed(&model, &QAbstractItemModel::dataChanged) {}

    // (first row, last row, first column, last column) of each dataChanged.
    std::vector<std::vector<int>> changes() const {
        std::vector<std::vector<int>> out;
        for (const auto& args : changed) {
            const auto from = args[0].value<QModelIndex>();
            const auto to = args[1].value<QModelIndex>();
            out.push_back({from.row(), to.row(), from.column(), to.column()});
        }
        return out;
    }
};

// The blocks share one table and each starts from the rows and version the previous one left, so
// their order matters. The version goes 1, 1, 2, 3, 4, 4.
TEST(ConflictTableCoordinatorTest, EachKindOfChangeTakesItsOwnPathAndSignalsOnlyWhatItMust) {
    Table t;
    const std::vector<HunkShape> hunks{{2, {}}, {3, {}}};

    {
        Signals s(t.model());
        EXPECT_EQ(t.apply(sidePane(hunks), 1), Path::reload);
        EXPECT_EQ(s.reset.count(), 1);
    }
    {
        // Nothing new: nothing said.
        Signals s(t.model());
        EXPECT_EQ(t.apply(sidePane(hunks), 1), Path::rowsOnly);
        EXPECT_EQ(s.reset.count() + s.inserted.count() + s.removed.count() + s.changed.count(), 0);
    }
    {
        // A tick in a side pane: same texts, only the checkbox and marker cells of the rows in view.
        Signals s(t.model());
        EXPECT_EQ(t.apply(sidePane({{2, {0}}, {3, {}}}), 2), Path::selectionOnly);
        EXPECT_EQ(s.reset.count() + s.inserted.count() + s.removed.count(), 0);
        const auto [first, last] = t.table.visibleRowRange();
        // One signal for each of the two columns, both limited to the visible rows. Columns 1 and
        // 3 stay out of it, because a tick changes neither the numbers nor the texts.
        EXPECT_EQ(s.changes(), (std::vector<std::vector<int>>{{first, last, 0, 0}, {first, last, 2, 2}}));
        EXPECT_TRUE(t.model().index(8, ConflictPaneModel::markerColumn).data(ConflictPaneModel::MarkerShownRole).toBool());
    }
    {
        // Same row count, a text changed: every cell, without a reset (the layout stays).
        Signals s(t.model());
        // The suffix goes only onto hunk lines and the count stays at 29 rows, so the expected
        // change runs from row 0 to row 28.
        const PaneProjection edited = sidePane({{2, {0}}, {3, {}}}, 8, " edited");
        EXPECT_EQ(t.apply(edited, 3), Path::textReload);
        EXPECT_EQ(s.reset.count() + s.inserted.count() + s.removed.count(), 0);
        const int last = static_cast<int>(edited.rows.size()) - 1;
        EXPECT_EQ(s.changes(), (std::vector<std::vector<int>>{{0, last, 0, 3}}));
        EXPECT_EQ(t.model().rows(), edited.rows);
    }
    {
        // Another row count without a recorded change: the whole table.
        Signals s(t.model());
        // Two more lines in the second hunk make 31 rows instead of 29. The pane is built whole
        // and records no change, so there is nothing to patch from.
        EXPECT_EQ(t.apply(sidePane({{2, {}}, {5, {}}}), 4), Path::reload);
        EXPECT_EQ(s.reset.count(), 1);
        EXPECT_EQ(s.inserted.count() + s.removed.count(), 0);
    }
    {
        // Same rows and version, but a jump nobody carried out yet.
        t.state.requestJump(1);
        Signals s(t.model());
        ScrollSyncState other;
        // Two requests put this state's jump version past the one that t.state's single request
        // has already used up. With only one, both versions would match and apply would see no
        // jump pending.
        other.requestJump(1);
        other.requestJump(1);
        EXPECT_EQ(t.coordinator.apply(sidePane({{2, {}}, {5, {}}}), 4, other), Path::jumpOnly);
        EXPECT_EQ(s.reset.count() + s.changed.count(), 0);
    }
}

TEST(ConflictTableCoordinatorTest, AOneHunkChangePatchesTheHunksEndAndRepaintsItsNewRows) {
    // A first row of -1 means that no signal of that kind is expected. Growing from 8..9 to 8..11
    // inserts rows 10..11, and shrinking from 10..13 to 10..11 removes rows 12..13; in both cases
    // the rows leave or join at the hunk's end.
    struct Case {
        const char* name;
        int gap;
        HunkShape before, after;
        int insertedFirst, insertedLast, removedFirst, removedLast;
        int changedFirst, changedLast;
    };
    // A hunk after 8 context rows; the second grows 2 -> 4 (new range 8..<12),
    // the first shrinks 4 -> 2 after 10 rows (new range 10..<12).
    const std::vector<Case> cases{
        {"grows", 8, {2, {}}, {4, {}}, 10, 11, -1, -1, 8, 11},
        {"shrinks", 10, {4, {}}, {2, {}}, -1, -1, 12, 13, 10, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table t;
        t.apply(sidePane({c.before}, c.gap), 1);
        Signals s(t.model());
        EXPECT_EQ(t.apply(patched({c.before}, 0, c.after, c.gap), 2), Path::patch);
        EXPECT_EQ(s.reset.count(), 0);
        if (c.insertedFirst >= 0) {
            // An ASSERT, because the lines below index into the spy, which must not be done when
            // it is empty.
            ASSERT_EQ(s.inserted.count(), 1);
            EXPECT_EQ(s.inserted[0][1].toInt(), c.insertedFirst);
            EXPECT_EQ(s.inserted[0][2].toInt(), c.insertedLast);
        } else {
            EXPECT_EQ(s.inserted.count(), 0);
        }
        if (c.removedFirst >= 0) {
            ASSERT_EQ(s.removed.count(), 1);
            EXPECT_EQ(s.removed[0][1].toInt(), c.removedFirst);
            EXPECT_EQ(s.removed[0][2].toInt(), c.removedLast);
        } else {
            EXPECT_EQ(s.removed.count(), 0);
        }
        // The whole new range is repainted, not just the inserted rows, since older rows change
        // too: growing from 2 to 4 lines moves the checkbox from row 9 to row 10.
        EXPECT_EQ(s.changes(), (std::vector<std::vector<int>>{{c.changedFirst, c.changedLast, 0, 3}}));
        EXPECT_EQ(t.model().rows(), sidePane({c.after}, c.gap).rows);
    }
}

TEST(ConflictTableCoordinatorTest, ARowCountChangeWhileTheTableIsEmptyReloadsEvenWithARecordedChange) {
    Table t;
    t.apply(PaneProjection{}, 1);
    Signals s(t.model());
    // The recorded change describes a hunk in rows this table never held, so it can't be applied
    // as a patch. The 20 rows must arrive through one reset.
    EXPECT_EQ(t.apply(patched({{2, {}}}, 0, {4, {}}), 2), Path::reload);
    EXPECT_EQ(s.reset.count(), 1);
    EXPECT_EQ(s.inserted.count(), 0);
}

// Both tables join the same scroll group, so a stray scroll during an update would show up in the
// peer. The pane has 5 gaps of 30 and 4 hunks of 2, that is 158 rows or 3160 pixels.
TEST(ConflictTableCoordinatorTest, StructuralUpdatesKeepTheScrollPositionAndMoveNoPeer) {
    Table t;
    HoverTableView peer(ConflictPaneModel::rowHeight);
    ConflictTableCoordinator peerCoordinator(peer, t.group);
    peer.resize(600, 200);
    peer.show();
    const std::vector<HunkShape> hunks{{2, {}}, {2, {}}, {2, {}}, {2, {}}};
    t.apply(sidePane(hunks, 30), 1);
    peerCoordinator.apply(sidePane(hunks, 30), 1, t.state);
    ASSERT_TRUE(processEventsUntil([&] { return t.table.verticalScrollBar()->maximum() > 1000; }));
    // At 700 the top row is 35, below the first hunk at rows 30..31. The last reload leaves 126
    // rows, 2520 pixels, so 700 stays within the scroll range and no clamping can disturb the
    // comparison.
    t.table.verticalScrollBar()->setValue(700);
    // Seeing the peer follow first proves that the link works; otherwise the final check could
    // pass with two unconnected tables.
    ASSERT_TRUE(processEventsUntil([&] { return peer.verticalScrollBar()->value() > 0; }));
    const int peerY = peer.verticalScrollBar()->value();

    // A patch of the first hunk (above the view) and a whole reload.
    EXPECT_EQ(t.apply(patched(hunks, 0, {6, {}}, 30), 2), Path::patch);
    EXPECT_EQ(t.table.verticalScrollBar()->value(), 700);
    EXPECT_EQ(t.apply(sidePane({{2, {}}, {2, {}}, {2, {}}}, 30), 3), Path::reload);
    EXPECT_EQ(t.table.verticalScrollBar()->value(), 700);
    // Gives any queued scroll sync the chance to run, so the peer's position is not compared too
    // early.
    nemora::testing::drainEvents();
    EXPECT_EQ(peer.verticalScrollBar()->value(), peerY);
}

TEST(ConflictTableCoordinatorTest, AJumpRequestedBeforeTheRowsIsCarriedOutByTheLoadThatBringsThem) {
    Table t;
    t.apply(PaneProjection{}, 1);
    t.state.requestJump(3);
    nemora::testing::drainEvents();
    // An empty table has no row to jump to, so the request must stay pending and not be marked as
    // done, or the load below would skip it.
    EXPECT_EQ(t.coordinator.lastAppliedJumpVersion(), 0);

    const PaneProjection pane = sidePane({{2, {}}, {2, {}}, {2, {}}, {2, {}}}, 30);
    EXPECT_EQ(t.apply(pane, 2), Path::reload);
    EXPECT_EQ(t.coordinator.lastAppliedJumpVersion(), t.state.jumpVersion());
    // The hunk's first row in the middle of the view.
    const auto centred = [&](int hunk) {
        const int firstRow = pane.hunkRanges[static_cast<std::size_t>(hunk)].second.lowerBound;
        const int viewport = t.table.viewport()->height();
        // Leaves half of the spare height above the row. Hunk 3 starts at row 4 * 30 + 3 * 2 =
        // 126, so a 200-pixel viewport gives 2520 - 90 = 2430; the clamp keeps the value within
        // what the table can scroll.
        return std::clamp(static_cast<int>(std::lround(firstRow * 20 - (viewport - 20) * 0.5)), 0,
                          t.table.verticalHeader()->length() - viewport);
    };
    const int expected = centred(3);
    EXPECT_TRUE(processEventsUntil([&] { return t.table.verticalScrollBar()->value() == expected; }))
        << t.table.verticalScrollBar()->value() << " instead of " << expected;

    // A later request with rows on view is carried out by the loop at once.
    t.state.requestJump(0);
    EXPECT_EQ(t.coordinator.lastAppliedJumpVersion(), t.state.jumpVersion());
    EXPECT_TRUE(processEventsUntil([&] { return t.table.verticalScrollBar()->value() == centred(0); }));
}

TEST(ConflictTableCoordinatorTest, TheTextColumnHoldsTheWidestLineOrFillsTheView) {
    Table t({500, 300});
    t.table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t.table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The widths below count on the full 500 pixels. Both scroll bars are off for that reason, and
    // 424 is what remains after 76 pixels of fixed columns.
    ASSERT_EQ(t.table.viewport()->width(), 500);
    PaneProjection pane;
    pane.rows.push_back(ConflictRow::context(std::string(50, 'x'), 1));
    pane.rows.push_back(ConflictRow::context("short", 2));
    // 52 columns of this font stay under what the view leaves beside the fixed columns.
    ASSERT_LT(52 * LineTableMetrics::charWidth(), 424);
    t.apply(pane, 1);
    EXPECT_EQ(t.table.columnWidth(ConflictPaneModel::textColumn), 424);

    // Within a pixel of the target: left alone.
    t.table.setColumnWidth(ConflictPaneModel::textColumn, 425);
    // The target is still 424 and the column stands at 425, so the one-pixel tolerance leaves it
    // alone.
    t.coordinator.resizeTextColumn();
    EXPECT_EQ(t.table.columnWidth(ConflictPaneModel::textColumn), 425);

    // A line wider than the view widens the column.
    pane.rows.push_back(ConflictRow::context(std::string(200, 'y'), 3));
    t.apply(pane, 2);
    // Two columns are added to the longest line, 200 + 2, and the product is rounded up so that a
    // fractional character width can't make the column too narrow.
    EXPECT_EQ(t.table.columnWidth(ConflictPaneModel::textColumn), qCeil(202 * LineTableMetrics::charWidth()));
}

TEST(ConflictTableCoordinatorTest, TheHoverButtonAddsOrRemovesTheLineUnderTheMouse) {
    Table t;
    // Rows 8 and 9 are hunk 0's lines; line 1 (row 9) is chosen.
    t.apply(sidePane({{2, {1}}}), 1);
    const auto marker = [&](int row) {
        return t.model().index(row, ConflictPaneModel::markerColumn).data(ConflictPaneModel::MarkerShownRole).toBool();
    };
    HoverActionButton& button = *t.coordinator.hoverButton().button();
    ASSERT_TRUE(marker(9));

    t.coordinator.handleMouseMoved(t.middleOf(9));
    EXPECT_TRUE(button.isVisible());
    EXPECT_EQ(button.text(), QString(QChar(0x2212)));
    EXPECT_EQ(nemora::testing::paintedFill(button), ConflictPalette::removeAction().resolved(t.table.palette()));
    EXPECT_FALSE(marker(9)) << "the button takes the marker's place";
    // Centred on the marker column and the row.
    EXPECT_EQ(button.geometry().center().x(),
              t.table.columnViewportPosition(ConflictPaneModel::markerColumn) + ConflictPaneModel::markerWidth / 2 - 1);

    t.coordinator.handleMouseExited();
    EXPECT_FALSE(button.isVisible());
    EXPECT_TRUE(marker(9));

    // Row 8 is not chosen, so the same button now offers to add. The press below only sends the
    // action: no new pane is applied here, and the log must hold exactly one entry.
    t.coordinator.handleMouseMoved(t.middleOf(8));
    EXPECT_EQ(button.text(), QStringLiteral("+"));
    EXPECT_EQ(nemora::testing::paintedFill(button), ConflictPalette::addAction().resolved(t.table.palette()));
    QTest::mousePress(&button, Qt::LeftButton);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(t.dispatched, (std::vector<ConflictToggleAction>{ConflictToggleAction::line(0, 0, ConflictSide::ours)}));

    // A context line has nothing to add.
    t.coordinator.handleMouseMoved(t.middleOf(2));
    EXPECT_FALSE(button.isVisible());
}

TEST(ConflictTableCoordinatorTest, AHunkCheckboxSendsItsSelectAllActionOnce) {
    Table t;
    t.apply(sidePane({{3, {}}}), 1);
    // Hunk rows 8..10; the checkbox is on the middle one.
    const QModelIndex withBox = t.model().index(9, ConflictPaneModel::checkboxColumn);
    const QModelIndex without = t.model().index(8, ConflictPaneModel::checkboxColumn);
    EXPECT_TRUE(withBox.data(ConflictPaneModel::HasCheckboxRole).toBool());
    EXPECT_FALSE(without.data(ConflictPaneModel::HasCheckboxRole).toBool());

    // Aims at the checkbox column of a row that has no checkbox, so a click there must send
    // nothing. visualRect is in viewport coordinates, hence the click goes to the viewport and not
    // to the table.
    QTest::mouseClick(t.table.viewport(), Qt::LeftButton, {}, t.table.visualRect(without).center());
    EXPECT_TRUE(t.dispatched.empty());
    QTest::mouseClick(t.table.viewport(), Qt::LeftButton, {}, t.table.visualRect(withBox).center());
    EXPECT_EQ(t.dispatched, (std::vector<ConflictToggleAction>{ConflictToggleAction::all(0, ConflictSide::ours)}));
}

TEST(ConflictTableCoordinatorTest, CellsShowLineNumbersTintsAndTheCheckboxState) {
    Table t;
    PaneProjection output;
    // The first row has no tint and must return an invalid background value, so nothing is painted
    // behind it; the second returns the suggested tint.
    output.rows = {ConflictRow::outputLine("a", std::nullopt), ConflictRow::outputLine("b", ConflictRowTint::suggested)};
    t.apply(output, 1);
    const auto cell = [&](int row, int column, int role) { return t.model().index(row, column).data(role); };
    // Output rows are numbered by place; side rows keep their own numbers.
    EXPECT_EQ(cell(0, ConflictPaneModel::numberColumn, Qt::DisplayRole).toString(), QStringLiteral("1"));
    EXPECT_EQ(cell(1, ConflictPaneModel::numberColumn, Qt::DisplayRole).toString(), QStringLiteral("2"));
    EXPECT_FALSE(cell(0, ConflictPaneModel::textColumn, RowBackgroundRole).isValid());
    EXPECT_EQ(cell(1, ConflictPaneModel::textColumn, RowBackgroundRole).value<RowBackground>(),
              ConflictPalette::suggestedTint());

    // With gap 3, rows 0..2 are context numbered 1..3 and rows 3..4 are the hunk, numbered from
    // 1000. The checkbox is on row 3 + 2 / 2 = 4, and it is on because both lines are chosen.
    t.apply(sidePane({{2, {0, 1}}}, 3), 2);
    EXPECT_EQ(cell(2, ConflictPaneModel::numberColumn, Qt::DisplayRole).toString(), QStringLiteral("3"));
    EXPECT_EQ(cell(3, ConflictPaneModel::numberColumn, Qt::DisplayRole).toString(), QStringLiteral("1000"));
    EXPECT_TRUE(cell(4, ConflictPaneModel::checkboxColumn, ConflictPaneModel::CheckboxOnRole).toBool());
    EXPECT_EQ(cell(4, ConflictPaneModel::textColumn, RowBackgroundRole).value<RowBackground>(),
              ConflictPalette::oursTint());
    EXPECT_FALSE(ConflictPalette::color(std::nullopt).has_value());
}

}  // namespace

}  // namespace conflict_table_coordinator_tests
