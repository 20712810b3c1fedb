/*
 * Drives a table of fixed-height rows with simulated mouse input, scrolling, reloads and palette
 * changes. Mouse moves pass from the viewport to a hover coordinator as content coordinates, which
 * the table can turn back into a row. Other tests watch the model's dataChanged signal or read
 * pixels from a grab to see what is refreshed and painted. The shared fixture fixes the viewport
 * size, on which the row numbers in the tests depend.
 */
#include "DesignSystem/Tables/HoverTableCoordinating.h"
#include "DesignSystem/Tables/HoverTableView.h"
#include "Support/LineTableModel.h"
#include "DesignSystem/Tables/LineTableRole.h"
#include "Support/TaskWait.h"

#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace hover_table_view_tests {

using namespace nemora;

namespace {

// Keeps what the table reports instead of acting on it, so tests can compare the exact points and
// count the exits.
class RecordingCoordinator : public QObject, public HoverTableCoordinating {
public:
    void handleMouseMoved(QPointF contentPoint) override { moves.push_back(contentPoint); }
    void handleMouseExited() override { ++exits; }

    std::vector<QPointF> moves;
    int exits = 0;
};

// 1,000 rows of 16 pixels in three columns, in a viewport exactly 41 rows tall.
class HoverTableViewTests : public ::testing::Test {
protected:
    // Hidden scroll bars leave the whole table to the viewport. The last assertion stops a test
    // early if a frame or header takes space, since that would shift every expected row.
    void SetUp() override {
        std::vector<LineTableModel::Row> rows;
        for (int i = 0; i < 1000; ++i) rows.push_back({{QString::number(i), QString::number(i), QStringLiteral("line")}, {}});
        model.setRows(std::move(rows));
        table.setModel(&model);
        table.setHoverCoordinator(&coordinator);
        table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table.resize(300, 41 * 16);
        table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
        ASSERT_EQ(table.viewport()->height(), 41 * 16);
    }

    // The scroll bar counts pixels, so row 100 is at value 1600.
    void scrollToRow(int row) { table.verticalScrollBar()->setValue(row * 16); }

    // Members are destroyed in reverse order: the coordinator first, then the table, and last the
    // model the table shows.
    LineTableModel model{3};
    HoverTableView table{16};
    RecordingCoordinator coordinator;
};

TEST_F(HoverTableViewTests, ReportsMovesInContentCoordinatesThatFindTheRowWhenScrolled) {
    scrollToRow(100);
    QSignalSpy entered(&table, &QAbstractItemView::entered);
    QTest::mouseMove(table.viewport(), QPoint(10, 37));

    ASSERT_EQ(coordinator.moves.size(), 1u);
    EXPECT_EQ(coordinator.moves[0], QPointF(10, 1600 + 37));
    // 1600 + 37 = 1637, and 1637 / 16 is 102.3, so the point lies in row 102.
    EXPECT_EQ(table.rowAtContentPoint(coordinator.moves[0]), 102);
    EXPECT_EQ(entered.count(), 0) << "plain moves are not handed to the base view";

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(table.viewport(), &leave);
    EXPECT_EQ(coordinator.exits, 1);
}

TEST_F(HoverTableViewTests, DropsMouseEventsOnceTheCoordinatorIsGone) {
    auto owner = std::make_unique<RecordingCoordinator>();
    // Replaces the fixture's coordinator, so after the reset no other one is left to receive the
    // events.
    table.setHoverCoordinator(owner.get());
    owner.reset();
    EXPECT_EQ(table.hoverCoordinator(), nullptr);
    QTest::mouseMove(table.viewport(), QPoint(10, 20));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(table.viewport(), &leave);
}

TEST_F(HoverTableViewTests, AWidgetOverTheRowsTakesTheClickBeforeTheRow) {
    scrollToRow(100);
    auto* button = new QPushButton(QStringLiteral("Stage"));
    table.addOverlayWidget(button);
    // With row 100 at the top, y 32 to 48 is exactly row 102, so both clicks at y 40 hit the same
    // row and differ only in whether the button is under them.
    button->setGeometry(200, 32, 60, 16);
    button->show();
    QSignalSpy buttonClicks(button, &QPushButton::clicked);
    QSignalSpy rowPresses(&table, &QAbstractItemView::pressed);

    // Sent to the window rather than to a widget, so that Qt itself picks the receiver under the
    // point.
    QTest::mouseClick(table.windowHandle(), Qt::LeftButton, {}, QPoint(220, 40));
    EXPECT_EQ(buttonClicks.count(), 1);
    EXPECT_EQ(rowPresses.count(), 0);

    QTest::mouseClick(table.windowHandle(), Qt::LeftButton, {}, QPoint(20, 40));
    EXPECT_EQ(buttonClicks.count(), 1);
    ASSERT_EQ(rowPresses.count(), 1);
    EXPECT_EQ(rowPresses[0][0].toModelIndex().row(), 102);
}

TEST_F(HoverTableViewTests, ReloadingVisibleRowsSignalsOnlyThoseRowsAndColumns) {
    scrollToRow(100);
    // The viewport shows 656 pixels from 1600 on, which is 41 whole rows; both ends of the range
    // are included.
    EXPECT_EQ(table.visibleRowRange(), std::make_pair(100, 140));
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    table.reloadVisibleRows({});
    EXPECT_EQ(changes.count(), 0);

    // dataChanged describes one rectangle, so columns 0 and 2 need a signal each. They come in
    // ascending order although the request names 2 first.
    table.reloadVisibleRows({2, 0});
    ASSERT_EQ(changes.count(), 2) << "column 1 lies between and must not be covered";
    std::vector<std::pair<QModelIndex, QModelIndex>> ranges;
    for (const auto& signal : changes) ranges.emplace_back(signal[0].toModelIndex(), signal[1].toModelIndex());
    EXPECT_EQ(ranges[0].first, model.index(100, 0));
    EXPECT_EQ(ranges[0].second, model.index(140, 0));
    EXPECT_EQ(ranges[1].first, model.index(100, 2));
    EXPECT_EQ(ranges[1].second, model.index(140, 2));
}

TEST_F(HoverTableViewTests, RowBackgroundsSignalRealChangesAndFollowTheAppearanceAtPaintTime) {
    const RowBackground added{QColor(200, 255, 200), QColor(20, 80, 20)};
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setRowBackground(0, added);
    // Setting the same background again must not signal, which keeps the count at 1.
    model.setRowBackground(0, added);
    ASSERT_EQ(changes.count(), 1);
    // The third signal argument lists the changed roles; naming just this one tells views that the
    // text is unchanged.
    EXPECT_EQ(changes[0][2].value<QList<int>>(), QList<int>{RowBackgroundRole});

    // Column 2 holds a short word; its far end shows only the background.
    const QPoint inRow0(table.columnViewportPosition(2) + table.columnWidth(2) - 3, 8);
    EXPECT_EQ(table.grab().toImage().pixelColor(inRow0), added.light);

    QPalette dark = table.palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    // Only the palette changes here, not the model: the count of 2 further down includes no signal
    // for it, so the dark variant is chosen while painting.
    table.setPalette(dark);
    EXPECT_EQ(table.grab().toImage().pixelColor(inRow0), added.dark);

    model.setRowBackground(0, std::nullopt);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(table.grab().toImage().pixelColor(inRow0), QColor(20, 20, 20));
}

TEST_F(HoverTableViewTests, TheTopInsetOutlastsTheTablesOwnLayoutPasses) {
    table.setContentTopInset(40);
    // A new model lays the table out again, which resets a table's margins.
    std::vector<LineTableModel::Row> rows(10, LineTableModel::Row{{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {}});
    model.setRows(std::move(rows));
    table.doItemsLayout();
    // Lets queued layout work run before the margin is read, as a late pass could still reset it.
    nemora::testing::drainEvents();
    EXPECT_EQ(table.viewport()->geometry().top(), 40);
}

}  // namespace

}  // namespace hover_table_view_tests
