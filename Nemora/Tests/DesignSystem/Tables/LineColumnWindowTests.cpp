// Long lines painted by columns: what part of a run the window keeps, and a
// line table scrolled far into a long line drawing the text that is there.
#include "DesignSystem/Tables/HoverTableView.h"
#include "DesignSystem/Tables/LineColumnWindow.h"
#include "DesignSystem/Tables/LineTableMetrics.h"
#include "Support/LineTableModel.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QtMath>

#include <gtest/gtest.h>

#include <string>

namespace line_column_window_tests {

using namespace nemora;

namespace {

struct CutCase {
    const char* name;
    std::string run;
    int startColumn;  // where the run starts on its line
    int first, end;   // the window
    QString text;     // expected slice
    int sliceStart;
    int columnAfter;
};

TEST(LineColumnWindowTests, KeepsOnlyTheColumnsInTheWindowWithTabsAsSpaces) {
    const CutCase cases[] = {
        {"inside", "abcdefghij", 0, 2, 5, QStringLiteral("cde"), 2, 10},
        {"run starts in the window", "xyz", 4, 2, 6, QStringLiteral("xy"), 4, 7},
        {"run before the window", "abc", 0, 5, 9, QString(), 3, 3},
        {"run after the window", "abc", 10, 0, 4, QString(), 13, 13},
        {"a tab straddling the start leaves its spaces", "ab\tc", 0, 4, 10, QStringLiteral("    c"), 4, 9},
        {"a tab inside is expanded from its column", "a\tb", 0, 0, 20, QStringLiteral("a       b"), 0, 9},
        {"multibyte characters take one column each", "\xC3\xA9\xC3\xA8\xE2\x82\xAC\xF0\x9F\x91\x8Dz", 0, 1, 4,
         QString::fromUtf8("\xC3\xA8\xE2\x82\xAC\xF0\x9F\x91\x8D"), 1, 5},
    };
    for (const CutCase& c : cases) {
        const LineColumnWindow window(c.first, c.end, 0);
        int column = c.startColumn;
        const LineColumnWindow::Slice slice = window.cut(c.run, column);
        EXPECT_EQ(slice.text, c.text) << c.name;
        if (!c.text.isEmpty()) {
            EXPECT_EQ(slice.startColumn, c.sliceStart) << c.name;
        }
        EXPECT_EQ(column, c.columnAfter) << c.name;
        // The same line in UTF-16 cuts alike.
        int utf16Column = c.startColumn;
        const QString utf16 = QString::fromStdString(c.run);
        EXPECT_EQ(window.cut(utf16, utf16Column).text, c.text) << c.name << " (UTF-16)";
        EXPECT_EQ(utf16Column, c.columnAfter) << c.name << " (UTF-16)";
    }
}

TEST(LineColumnWindowTests, TheWindowIsTheCellPartInsideThePaintersDeviceAndClip) {
    QImage image(200, 20, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const qreal width = LineTableMetrics::charWidth();
    // A cell a million columns wide, scrolled so that column 1000 is at x 0.
    const QRectF cell(-1000 * width, 0, 1'000'000 * width, 20);
    const QRectF device = LineColumnWindow::visibleArea(painter, nullptr);
    EXPECT_EQ(device, QRectF(0, 0, 200, 20)) << "without a widget, the painter's device";
    const LineColumnWindow window(painter, device, cell, cell.left());
    EXPECT_LE(window.first(), 1000);
    EXPECT_GE(window.first(), 1000 - LineColumnWindow::margin - 1);
    EXPECT_GE(window.end(), 1000 + qFloor(200 / width));
    EXPECT_LE(window.end(), 1000 + qCeil(200 / width) + LineColumnWindow::margin + 1);
    painter.setClipRect(QRectF(0, 0, 10 * width, 20));
    EXPECT_LE(LineColumnWindow(painter, device, cell, cell.left()).end(), 1010 + LineColumnWindow::margin + 1);
}

TEST(LineColumnWindowTests, ALineLongerThanTheWidestColumnTakesItAndEndsInAnEllipsis) {
    LineTableModel model(1);
    model.setRows({{{QStringLiteral("x")}, std::nullopt}});
    HoverTableView table(16);
    table.setModel(&model);
    table.resize(400, 100);
    // The header ignores a section above its maximum: the column must not stay narrow.
    LineTableMetrics::resizeLastColumn(table, 0, 1'000'000);
    EXPECT_EQ(table.columnWidth(0), table.horizontalHeader()->maximumSectionSize());

    QImage image(200, 20, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const qreal width = LineTableMetrics::charWidth();
    // A cell of 100 columns whose last 30 are in view.
    const QRectF cell(-70 * width, 0, 100 * width, 20);
    const QRectF device = LineColumnWindow::visibleArea(painter, nullptr);
    const LineColumnWindow window(painter, device, cell, cell.left());
    EXPECT_EQ(window.ellipsisColumn(1000), std::optional<int>(99)) << "the last whole column is kept for it";
    EXPECT_EQ(window.end(), 99);
    EXPECT_EQ(window.ellipsisColumn(99), std::nullopt) << "a line that fits has none";
    const LineColumnWindow scrolledAway(painter, device, cell.translated(200 + cell.width(), 0), cell.left());
    EXPECT_EQ(scrolledAway.ellipsisColumn(1000), std::nullopt);
}

// The column range [from, to) of a rendered row in which some pixel differs
// from the row's background, looking at the cell's middle line.
std::pair<int, int> inkedColumns(const QImage& image, int y, int textLeft, QRgb background) {
    int from = -1;
    int to = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) == background) continue;
        const int column = qFloor((x - textLeft) / LineTableMetrics::charWidth());
        if (from < 0) from = column;
        to = column + 1;
    }
    return {from, to};
}

TEST(LineColumnWindowTests, ALineTableScrolledIntoALongLineDrawsTheTextThatIsThere) {
    // 200,000 spaces with ten "#" at column 150,000 and a tab before them that
    // the columns count: the line table's delegate paints by columns.
    std::string text(150'000 - 8, ' ');
    text += '\t';
    text += std::string(10, '#');
    text += std::string(50'000, ' ');
    LineTableModel model(1);
    const QColor green(0x20, 0x80, 0x40);
    const RowBackground tint{green, green};
    model.setRows({{{QString::fromStdString(text)}, tint}});
    HoverTableView table(16);
    table.setModel(&model);
    table.resize(400, 100);
    table.show();
    LineTableMetrics::resizeLastColumn(table, 0, 200'000);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    const qreal width = LineTableMetrics::charWidth();
    table.horizontalScrollBar()->setValue(qFloor((150'000 - 20) * width));
    QImage image(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    table.viewport()->render(&image);
    const int textLeft = table.columnViewportPosition(0);
    const QRgb background = image.pixel(image.width() - 2, 8);
    EXPECT_EQ(QColor(background), tint.light) << "the row's colour reaches the right edge";
    const auto [from, to] = inkedColumns(image, 8, textLeft, background);
    // A glyph may spill a pixel into its neighbour.
    EXPECT_GE(from, 150'000 - 1);
    EXPECT_LE(from, 150'000);
    EXPECT_GE(to, 150'010);
    EXPECT_LE(to, 150'011);
}

}  // namespace

}  // namespace line_column_window_tests
