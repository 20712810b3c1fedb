/*
 * Checks how wide a line of text is in display columns and how the last column of a table is sized
 * from that count. Tabs advance to the next tab stop, and a character built from several code
 * points counts once. The sizing tests use a table with a known viewport width, so the expected
 * widths are plain subtraction.
 */
#include "DesignSystem/Tables/HoverTableView.h"
#include "DesignSystem/Tables/LineTableMetrics.h"
#include "Support/LineTableModel.h"
#include "Support/TaskWait.h"

#include <QFontInfo>
#include <QtMath>

#include <gtest/gtest.h>

namespace line_table_metrics_tests {

using namespace nemora;

namespace {

struct ColumnCase {
    const char* name;
    QString line;
    int expected;
};

// A tab moves to the next multiple of 8 rather than adding 8: in "ab\tc" it goes from column 2 to
// 8, and the c makes 9. After eight letters the column is already a multiple, so the tab goes on
// to 16.
TEST(LineTableMetricsTests, CountsDisplayColumnsWithTabStopsAndWholeCharacters) {
    const ColumnCase cases[] = {
        {"empty", QString(), 0},
        {"a single tab", QStringLiteral("\t"), 8},
        {"letters before a tab", QStringLiteral("ab\tc"), 9},
        {"a tab on a multiple takes a full stop", QStringLiteral("abcdefgh\t"), 16},
        {"two tabs", QStringLiteral("\t\t"), 16},
        {"a family emoji sequence is one character", QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"), 1},
        {"a flag is one character", QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"), 1},
        {"a letter with a combining accent is one", QString::fromUtf8("e\xCC\x81x"), 2},
        {"a tab after an emoji counts from one column", QString::fromUtf8("\xF0\x9F\x91\x8D\tz"), 9},
        {"carriage return and line feed are one", QStringLiteral("a\r\n"), 2},
    };
    for (const ColumnCase& c : cases) {
        EXPECT_EQ(LineTableMetrics::visualColumnCount(c.line), c.expected) << c.name;
    }
    // With tab stops every 4 columns, the a ends at 1, the tab at 4 and the b at 5.
    EXPECT_EQ(LineTableMetrics::visualColumnCount(QStringLiteral("a\tb"), 4), 5);
}

TEST(LineTableMetricsTests, TheLineFontIsFixedPitchWithTheWidthOfM) {
    EXPECT_TRUE(QFontInfo(LineTableMetrics::font()).fixedPitch());
    EXPECT_GT(LineTableMetrics::charWidth(), 0);
    EXPECT_DOUBLE_EQ(LineTableMetrics::charWidth(),
                     QFontMetricsF(LineTableMetrics::font()).horizontalAdvance(QStringLiteral("M")));
}

// A table whose viewport is exactly 500 pixels wide, with a 76-pixel block of
// fixed columns before the text column.
class LastColumnTests : public ::testing::Test {
protected:
    // The scroll bars are turned off before the size is checked, since a visible one would take
    // width from the viewport.
    void SetUp() override {
        table.setModel(&model);
        table.setColumnWidth(0, 76);
        table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table.resize(500, 200);
        table.show();
        nemora::testing::drainEvents();
        ASSERT_EQ(table.viewport()->width(), 500);
    }

    LineTableModel model{2};
    HoverTableView table{20};
};

TEST_F(LastColumnTests, FillsTheViewForShortLinesAndGrowsForLongOnes) {
    LineTableMetrics::resizeLastColumn(table, 76, 10);
    // The view's 500 pixels less the 76 fixed ones; ten characters need less than that.
    EXPECT_EQ(table.columnWidth(1), 424);

    // Enough columns to fill the whole 500 pixels, so the line cannot fit in the 424 left for it.
    // The column then takes the text's width plus two spare characters.
    const int longLine = qCeil(500 / LineTableMetrics::charWidth());
    LineTableMetrics::resizeLastColumn(table, 76, longLine);
    EXPECT_EQ(table.columnWidth(1), qCeil(LineTableMetrics::charWidth() * (longLine + 2)));
}

TEST_F(LastColumnTests, IgnoresChangesOfOnePixelOrLess) {
    LineTableMetrics::resizeLastColumn(table, 76, 10);
    // Would give 425, one pixel from the current 424, so the width stays. The next call gives 426,
    // two pixels away, and is applied.
    LineTableMetrics::resizeLastColumn(table, 75, 10);
    EXPECT_EQ(table.columnWidth(1), 424);
    LineTableMetrics::resizeLastColumn(table, 74, 10);
    EXPECT_EQ(table.columnWidth(1), 426);
}

}  // namespace

}  // namespace line_table_metrics_tests
