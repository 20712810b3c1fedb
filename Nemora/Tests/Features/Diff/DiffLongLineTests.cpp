// A diff pane scrolled far into a changed line too long to lay out whole:
// the word highlight and the text land on the columns that hold them.
#include "Features/Diff/SectionedDiffTableView.h"

#include "DesignSystem/Tables/HoverTableView.h"
#include "DesignSystem/Tables/LineColumnWindow.h"
#include "DesignSystem/Tables/LineTableMetrics.h"
#include "Features/Diff/DiffRenderer.h"
#include "Features/Diff/SectionedDiffTableDelegate.h"

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QtMath>

#include <gtest/gtest.h>

#include <string>

namespace diff_long_line_tests {

using namespace nemora;
using kelvane::DiffHunk;
using kelvane::DiffLine;
using kelvane::Segment;

namespace {

constexpr int highlightStart = 30'000;
constexpr int highlightLength = 10;

// One added line of 50,000 columns: "a" everywhere but a highlighted word of
// "b" at highlightStart, after a tab the columns must count.
std::vector<HunkRenderModel> longLineHunk() {
    DiffLine added;
    added.type = DiffLine::LineType::added;
    std::string before(highlightStart - 8, 'a');
    before += '\t';
    added.segments = {Segment{0, before, false}, Segment{1, std::string(highlightLength, 'b'), true},
                      Segment{2, std::string(20'000 - highlightLength, 'a'), false}};
    DiffHunk hunk;
    hunk.header = "@@ -0,0 +1 @@";
    hunk.lines = {added};
    return DiffRenderer::buildRenderModels({hunk});
}

TEST(DiffLongLineTests, AScrolledLongLineShowsItsHighlightOnItsOwnColumns) {
    ASSERT_GE(highlightStart, LineColumnWindow::longLineLength);
    SectionedDiffTableView view(SectionedDiffTablePane::unified, nullptr, true, nullptr);
    view.resize(600, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    SectionedDiffTableView::Inputs inputs;
    inputs.hunkModels = longLineHunk();
    view.update(std::move(inputs));
    QCoreApplication::processEvents();
    HoverTableView& table = view.table();
    const int textColumn = table.model()->columnCount() - 1;
    const qreal width = LineTableMetrics::charWidth();
    // Column highlightStart - 20 at the viewport's left edge, or near it.
    table.horizontalScrollBar()->setValue(
        table.columnViewportPosition(textColumn) + qFloor((highlightStart - 20) * width));
    QImage image(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    table.viewport()->render(&image);

    int lineRow = -1;
    for (int row = 0; row < table.model()->rowCount() && lineRow < 0; ++row) {
        if (view.coordinator().model().lineModel(row)) lineRow = row;
    }
    ASSERT_GE(lineRow, 0);
    const qreal textLeft = table.columnViewportPosition(textColumn) + SectionedDiffTableDelegate::textInset;
    auto xOf = [&](qreal column) { return qFloor(textLeft + column * width); };
    ASSERT_GT(xOf(highlightStart - 10), 0);
    ASSERT_LT(xOf(highlightStart + 20), image.width());
    // The top line of the row holds no glyph: only the row's and the highlight's colours.
    const int top = table.rowViewportPosition(lineRow) + 1;
    const QRgb row = image.pixel(xOf(highlightStart - 5), top);
    EXPECT_NE(image.pixel(xOf(highlightStart + 0.5), top), row);
    EXPECT_NE(image.pixel(xOf(highlightStart + highlightLength - 0.5), top), row);
    const QRgb highlight = image.pixel(xOf(highlightStart + 5), top);
    EXPECT_NE(highlight, row);
    EXPECT_EQ(image.pixel(xOf(highlightStart - 1.5), top), row) << "the highlight starts on its column";
    EXPECT_EQ(image.pixel(xOf(highlightStart + highlightLength + 1.5), top), row) << "and ends on its column";
    // Glyphs are drawn in view, left of the highlight and on it.
    const int middle = table.rowViewportPosition(lineRow) + table.verticalHeader()->sectionSize(lineRow) / 2;
    auto inked = [&](int fromColumn, int toColumn, QRgb background) {
        for (int x = xOf(fromColumn); x < xOf(toColumn); ++x) {
            if (image.pixel(x, middle) != background) return true;
        }
        return false;
    };
    EXPECT_TRUE(inked(highlightStart - 10, highlightStart - 8, row));
    EXPECT_TRUE(inked(highlightStart + 2, highlightStart + 8, highlight));
}

}  // namespace

}  // namespace diff_long_line_tests
