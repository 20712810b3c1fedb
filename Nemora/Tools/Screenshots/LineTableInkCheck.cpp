/*
 * Checks the text of every line table in a window against a grab of that window. The last model
 * column counts as the text and the columns before it as the numbers. A row is reported when one
 * of its earlier cells has ink in the grab and its text cell has none. Picture turns widget
 * positions into image pixels, and showsCharacters() asks the model whether the stretch in view
 * has anything to draw. Tables and rows that cannot be judged are skipped before any pixel is
 * read.
 */
#include "Tools/Screenshots/LineTableInkCheck.h"

#include "DesignSystem/Tables/HoverTableView.h"
#include "DesignSystem/Tables/LineTableMetrics.h"

#include <QHeaderView>
#include <QImage>
#include <QtMath>

#include <algorithm>

namespace nemora {

namespace {

class Picture {
public:
    Picture(const QWidget& root, const QImage& image) : root_(root), image_(image) {}

    // Some pixel column of `widget` in [left, right) changes colour between
    // `top` and `bottom`: a glyph. Fills take a row's whole height and change
    // nothing down a column.
    bool inked(const QWidget& widget, int left, int right, int top, int bottom) const {
        for (int x = left; x < right; ++x) {
            const QRgb first = pixel(widget, x, top);
            for (int y = top + 1; y < bottom; ++y) {
                if (pixel(widget, x, y) != first) return true;
            }
        }
        return false;
    }

private:
    QRgb pixel(const QWidget& widget, int x, int y) const {
        // Widget positions are logical and the grab's are device pixels: at a ratio of 2, point
        // (10, 5) of the root reads pixel (20, 10).
        const QPoint at = widget.mapTo(&root_, QPoint(x, y)) * image_.devicePixelRatio();
        return image_.valid(at) ? image_.pixel(at) : 0;
    }

    const QWidget& root_;
    const QImage& image_;
};

bool showsCharacters(const QString& text, int first, int end) {
    // A length of -1 would make mid() return the whole rest of the string, so an empty or reversed
    // range is raised to 0.
    const QString shown = text.mid(first, std::max(0, end - first));
    return std::any_of(shown.begin(), shown.end(), [](QChar c) { return !c.isSpace(); });
}

}  // namespace

QStringList LineTableInkCheck::rowsWithoutText(const QWidget& root, const QImage& picture) {
    QStringList rows;
    const Picture shown(root, picture);
    const qreal width = LineTableMetrics::charWidth();
    for (const HoverTableView* table : root.findChildren<HoverTableView*>()) {
        const QAbstractItemModel* model = table->model();
        if (!table->isVisible() || !model || model->columnCount() < 2) continue;
        const QWidget& viewport = *table->viewport();
        const int textColumn = model->columnCount() - 1;
        const int textLeft = table->columnViewportPosition(textColumn);
        const int left = std::max(0, textLeft);
        const int right = std::min(viewport.width(), textLeft + table->columnWidth(textColumn));
        // Two characters are given up at each end below, so a narrower strip would have none that
        // is surely in view.
        if (right - left < 4 * width) continue;
        // The columns surely in view, whatever inset the delegate gives its text.
        const int firstColumn = qCeil((left - textLeft) / width) + 2;
        // With characters 8 wide, textLeft -20, left 0 and right 200, firstColumn is ceil(2.5) + 2
        // = 5 and endColumn is floor(27.5) - 2 = 25.
        const int endColumn = qFloor((right - textLeft) / width) - 2;
        const auto [firstRow, lastRow] = table->visibleRowRange();
        for (int row = std::max(firstRow, 0); row <= lastRow; ++row) {
            const int top = table->rowViewportPosition(row);
            const int height = table->verticalHeader()->sectionSize(row);
            // Rows cut by the viewport's edge are left out. A height of 6 leaves two pixel lines
            // after the trim of 2 at each end, the least in which inked() can see a change.
            if (top < 0 || top + height > viewport.height() || height < 6) continue;
            const QString text = model->index(row, textColumn).data().toString();
            if (!showsCharacters(text, firstColumn, endColumn)) continue;
            // Under another widget (a bar laid over the table): not the table's to draw.
            if (root.childAt(viewport.mapTo(&root, QPoint((left + right) / 2, top + height / 2))) != &viewport) continue;
            bool numbered = false;
            for (int column = 0; column < textColumn && !numbered; ++column) {
                const int x = table->columnViewportPosition(column);
                numbered = shown.inked(viewport, std::max(0, x), std::min(viewport.width(), x + table->columnWidth(column)),
                                       top + 2, top + height - 2);
            }
            if (numbered && !shown.inked(viewport, left, right, top + 2, top + height - 2)) {
                rows << QStringLiteral("%1 row %2 shows its number but not \"%3\"")
                            .arg(table->objectName().isEmpty() ? QString::fromLatin1(table->metaObject()->className())
                                                               : table->objectName())
                            .arg(row)
                            .arg(text.left(40));
            }
        }
    }
    return rows;
}

}  // namespace nemora
