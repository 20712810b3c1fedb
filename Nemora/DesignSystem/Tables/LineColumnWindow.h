#pragma once

#include <QRectF>
#include <QString>
#include <QStringView>

#include <climits>
#include <optional>
#include <string_view>

class QPainter;
class QWidget;

namespace nemora {

// The columns of a line a painter can reach, for lines too long to lay out
// whole on every paint (a minified file puts a megabyte on one line). Such a
// line is placed on the grid of the fixed-pitch line font, one column per
// code point and tabs to the next stop, so that what lies outside the
// viewport is counted, never shaped or drawn.
class LineColumnWindow {
public:
    // From this many code units (or UTF-8 bytes) on, a line is painted by
    // columns; shorter lines are shaped whole, which is exact for every glyph.
    static constexpr qsizetype longLineLength = 2048;
    // Columns drawn beyond each edge, so that a glyph cut by the edge is whole.
    static constexpr int margin = 2;

    // The window over `cell` whose text starts at `textLeft`: the part of the
    // cell inside `visible` (see visibleArea) and the painter's clip, in the
    // painter's coordinates. The cell's last whole column is kept for the
    // ellipsis of a line longer than the cell (a column cannot grow past a
    // million pixels).
    LineColumnWindow(const QPainter& painter, const QRectF& visible, const QRectF& cell, qreal textLeft);
    // A window over the columns [first, end) of a line starting at `textLeft`.
    LineColumnWindow(int first, int end, qreal textLeft);

    // What a delegate painting for `widget` can show, in the coordinates its
    // cells come in: an item view's viewport in its own coordinates, another
    // widget's own rectangle. Without a widget, the painter's device. Never
    // the device transform: painting into a window's backing store or a
    // grab of the window shifts it by the widget's place in the window,
    // which the widget's own size knows nothing of.
    static QRectF visibleArea(const QPainter& painter, const QWidget* widget);

    int first() const { return first_; }
    int end() const { return end_; }
    bool isEmpty() const { return end_ <= first_; }
    // The x where `column` starts.
    qreal x(int column) const;
    // The column that shows "…" when a line of `lineColumns` does not fit
    // the cell and that column is in view; none otherwise.
    std::optional<int> ellipsisColumn(int lineColumns) const;

    // The part of a run inside the window, with tabs expanded to spaces, and
    // the column it starts at. `column` is where the run starts on the line and
    // moves past it; `text` is empty when no part of the run is visible.
    struct Slice {
        QString text;
        int startColumn = 0;
        int endColumn = 0;
    };
    Slice cut(std::string_view utf8, int& column) const;
    Slice cut(QStringView utf16, int& column) const;

private:
    int first_ = 0;
    int end_ = 0;
    int capacity_ = INT_MAX;
    qreal textLeft_ = 0;
};

}  // namespace nemora
