#pragma once

#include <QRectF>
#include <QString>
#include <QStringView>

#include <climits>
#include <optional>
#include <string_view>

class QPainter;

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
    // cell inside the painter's device and clip, in the painter's coordinates.
    // The cell's last whole column is kept for the ellipsis of a line longer
    // than the cell (a column cannot grow past a million pixels).
    LineColumnWindow(const QPainter& painter, const QRectF& cell, qreal textLeft);
    // A window over the columns [first, end) of a line starting at `textLeft`.
    LineColumnWindow(int first, int end, qreal textLeft);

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
