/*
 * Works out which columns of a long line can be seen and cuts just that part out of its text. The
 * constructor turns pixel rectangles into a column range and a capacity, and both cut overloads
 * hand their text to cutUnits. That walks a run in three stretches: counted before the window,
 * copied inside it, counted after it. The caller's column therefore ends at the run's end, ready
 * for the next run or for ellipsisColumn.
 */
#include "DesignSystem/Tables/LineColumnWindow.h"

#include "DesignSystem/Tables/LineTableMetrics.h"

#include <QAbstractScrollArea>
#include <QPaintDevice>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <climits>

namespace nemora {

namespace {

int clampedColumn(qreal value) {
    // Half of INT_MAX leaves room to add the margin without overflow; positions left of the text
    // become column 0.
    return static_cast<int>(std::clamp<qreal>(value, 0, static_cast<qreal>(INT_MAX / 2)));
}

// Walks code points: `isContinuation` tells the units that only extend the
// code point before them (UTF-8 continuation bytes, low surrogates).
template <typename Unit, typename IsContinuation, typename Append>
LineColumnWindow::Slice cutUnits(const Unit* units, std::size_t size, int& column, int first, int end,
                                 IsContinuation isContinuation, Append append) {
    LineColumnWindow::Slice slice;
    // -1 means that nothing of the run has fallen inside the window yet.
    slice.startColumn = -1;
    std::size_t i = 0;
    // Counting alone up to the window: no text is built for the columns before it.
    while (i < size && column < first) {
        const Unit unit = units[i];
        if (!isContinuation(unit)) {
            // A tab at column 5 leads to 8, and one at column 8 leads to 16.
            column = unit == Unit('\t') ? column + LineTableMetrics::tabWidth - column % LineTableMetrics::tabWidth
                                        : column + 1;
        }
        ++i;
    }
    // A tab that straddles the window's start leaves spaces inside it.
    if (column > first && i > 0 && units[i - 1] == Unit('\t')) {
        // With the window starting at 6, a tab at column 5 ends at 8 and leaves two spaces, at
        // columns 6 and 7.
        const int into = std::min(column, end) - first;
        slice.startColumn = first;
        slice.text.append(QString(into, u' '));
    }
    // Continuation units of the code point that reached the window go with it.
    while (i < size && isContinuation(units[i])) ++i;
    // Units from `taken` up to i are waiting to be copied. They are appended in one piece at the
    // next tab or at the window's end, so no code point is split.
    std::size_t taken = i;
    while (i < size && column < end) {
        const Unit unit = units[i];
        if (slice.startColumn < 0) slice.startColumn = column;
        if (unit == Unit('\t')) {
            const int spaces = LineTableMetrics::tabWidth - column % LineTableMetrics::tabWidth;
            append(slice.text, units + taken, i - taken);
            slice.text.append(QString(spaces, u' '));
            column += spaces;
            taken = ++i;
            continue;
        }
        ++column;
        ++i;
        while (i < size && isContinuation(units[i])) ++i;
    }
    append(slice.text, units + taken, i - taken);
    slice.endColumn = column;
    // The rest of the run is counted, never copied.
    for (; i < size; ++i) {
        const Unit unit = units[i];
        if (isContinuation(unit)) continue;
        column = unit == Unit('\t') ? column + LineTableMetrics::tabWidth - column % LineTableMetrics::tabWidth
                                    : column + 1;
    }
    // The run ended before the window or began after it: the slice is empty and sits at the run's
    // end.
    if (slice.startColumn < 0) {
        slice.text.clear();
        slice.startColumn = slice.endColumn = column;
    }
    return slice;
}

}  // namespace

QRectF LineColumnWindow::visibleArea(const QPainter& painter, const QWidget* widget) {
    if (const auto* view = qobject_cast<const QAbstractScrollArea*>(widget)) return view->viewport()->rect();
    if (widget) return widget->rect();
    const QPaintDevice* device = painter.device();
    if (!device) return {};
    // Maps the device's area back into painter coordinates: under a translation of 100 to the
    // right, a device 800 wide spans -100 to 700.
    return painter.combinedTransform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
}

LineColumnWindow::LineColumnWindow(const QPainter& painter, const QRectF& visible, const QRectF& cell, qreal textLeft)
    : textLeft_(textLeft) {
    QRectF reach = cell & visible;
    if (painter.hasClipping()) reach &= painter.clipBoundingRect();
    const qreal width = LineTableMetrics::charWidth();
    // With 8-pixel columns, 100 pixels hold 12 whole columns, so capacity_ is 11: text takes
    // columns 0 to 10 and the ellipsis column 11.
    capacity_ = std::max(0, clampedColumn(std::floor((cell.right() - textLeft) / width)) - 1);
    // first_ and end_ stay 0, an empty window, so cut still counts columns but returns no text.
    if (reach.isEmpty()) return;
    first_ = std::max(0, clampedColumn(std::floor((reach.left() - textLeft) / width)) - margin);
    end_ = std::min(capacity_, clampedColumn(std::ceil((reach.right() - textLeft) / width)) + margin);
}

// capacity_ keeps its INT_MAX default here, so ellipsisColumn returns none for such a window.
LineColumnWindow::LineColumnWindow(int first, int end, qreal textLeft)
    : first_(std::max(0, first)), end_(end), textLeft_(textLeft) {}

qreal LineColumnWindow::x(int column) const {
    return textLeft_ + column * LineTableMetrics::charWidth();
}

std::optional<int> LineColumnWindow::ellipsisColumn(int lineColumns) const {
    if (lineColumns <= capacity_ || end_ < capacity_ || first_ > capacity_) return std::nullopt;
    return capacity_;
}

// Bytes of the form 10xxxxxx extend the code point before them, so a two-byte "é" takes one
// column.
LineColumnWindow::Slice LineColumnWindow::cut(std::string_view utf8, int& column) const {
    return cutUnits(
        utf8.data(), utf8.size(), column, first_, end_,
        [](char unit) { return (static_cast<unsigned char>(unit) & 0xC0) == 0x80; },
        [](QString& text, const char* units, std::size_t count) {
            text.append(QString::fromUtf8(units, static_cast<qsizetype>(count)));
        });
}

// A surrogate pair is two units but one column.
LineColumnWindow::Slice LineColumnWindow::cut(QStringView utf16, int& column) const {
    return cutUnits(
        utf16.utf16(), static_cast<std::size_t>(utf16.size()), column, first_, end_,
        [](char16_t unit) { return QChar::isLowSurrogate(unit); },
        [](QString& text, const char16_t* units, std::size_t count) {
            text.append(QStringView(units, static_cast<qsizetype>(count)));
        });
}

}  // namespace nemora
