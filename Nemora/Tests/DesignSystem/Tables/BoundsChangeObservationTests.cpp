/*
 * Scrolls a table through its scroll bars and counts the reports a bounds observation delivers.
 * The observation lives as long as its token, so the test moves the token, destroys the emptied
 * one and finally overwrites the live one.
 */
#include "DesignSystem/Tables/BoundsChangeObservation.h"
#include "DesignSystem/Tables/HoverTableView.h"
#include "Support/LineTableModel.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace bounds_change_observation_tests {

using namespace nemora;

namespace {

TEST(BoundsChangeObservationTests, ReportsBothDirectionsUntilTheTokenGoes) {
    LineTableModel model(1);
    model.setRows(std::vector<LineTableModel::Row>(100));
    HoverTableView table(16);
    table.setModel(&model);
    table.setColumnWidth(0, 1000);
    // 100 rows of 16 pixels and a 1000-pixel column overflow this size both ways; without a scroll
    // range, setValue would be clamped and report nothing.
    table.resize(200, 100);
    table.doItemsLayout();

    int reports = 0;
    auto token = std::make_unique<NotificationObservation>(
        observeBoundsChanges(table, [&](QAbstractScrollArea& area) {
            EXPECT_EQ(&area, &table);
            ++reports;
        }));
    table.verticalScrollBar()->setValue(40);
    table.horizontalScrollBar()->setValue(30);
    EXPECT_EQ(reports, 2);

    NotificationObservation moved = std::move(*token);
    token.reset();
    table.verticalScrollBar()->setValue(80);
    EXPECT_EQ(reports, 3) << "moving the token keeps the observation";

    // Assigning an empty token drops the observation that moved held.
    moved = NotificationObservation();
    table.verticalScrollBar()->setValue(0);
    EXPECT_EQ(reports, 3);
    EXPECT_FALSE(moved.isActive());
}

}  // namespace

}  // namespace bounds_change_observation_tests
