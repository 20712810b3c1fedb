#pragma once

#include "DesignSystem/GeneratedText/GeneratedTextRevealStyle.h"

#include <QColor>
#include <QList>

#include <optional>

class QPainter;
class QTextLayout;

namespace nemora {

// Draws the lines of a laid-out text one after the other, each dropping into
// place on a spring, from a single time value: the text is laid out once and
// only redrawn while the time moves.
struct LineByLineRevealRenderer {
    // Seconds of line time passed.
    double elapsedTime = 0;
    // Seconds until the last line has settled.
    double totalDuration = 0;
    GeneratedTextRevealStyle style;
    // Per-line colours, repeating; none draws every line in the pen's colour.
    std::optional<QList<QColor>> lineColors;

    // Time one line takes, so that the last of `lineCount` staggered lines
    // settles at totalDuration; at least 0.1 s.
    double elementDuration(int lineCount) const;
    // Line time at which line `index` starts to move.
    double lineStart(int index, int lineCount) const;
    // Downward offset of a line that starts `from` below its place, `time`
    // into a motion of `duration`; 0 once the motion is over.
    double translation(double from, double duration, double time) const;
    // The colour of line `index`, when there are line colours.
    std::optional<QColor> tint(int index) const;

    // Draws every line of `layout` at its place, offset by its motion, in
    // its tint or else `textColor`.
    void draw(QPainter& painter, const QTextLayout& layout, const QColor& textColor) const;
};

}  // namespace nemora
