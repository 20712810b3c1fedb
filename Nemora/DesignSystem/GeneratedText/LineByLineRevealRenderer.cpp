/*
 * Draws each line of a finished layout at an offset computed from the elapsed time alone, so no
 * state is carried between frames. draw() derives one line's duration from the line count, then
 * each line's own time, offset and colour.
 */
#include "DesignSystem/GeneratedText/LineByLineRevealRenderer.h"

#include "DesignSystem/GeneratedText/DecayingSpring.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace nemora {

double LineByLineRevealRenderer::elementDuration(int lineCount) const {
    // With a total of 1.2 s, an overlap of 0.1 and 3 lines, each line takes 1.2 / 1.2 = 1 s; they
    // start at 0, 0.1 and 0.2 s, and the last ends at 1.2 s.
    const double staggers = style.lineOverlapStartFraction * std::max(lineCount - 1, 0);
    return std::max(totalDuration / (staggers + 1), 0.1);
}

double LineByLineRevealRenderer::lineStart(int index, int lineCount) const {
    return style.lineOverlapStartFraction * elementDuration(lineCount) * index;
}

double LineByLineRevealRenderer::translation(double from, double duration, double time) const {
    // Ends exactly in place, whatever the spring would still give.
    if (time >= duration) return 0;
    return DecayingSpring(duration, style.lineExtraBounce + 0.3).value(from, time);
}

std::optional<QColor> LineByLineRevealRenderer::tint(int index) const {
    if (!lineColors || lineColors->isEmpty()) return std::nullopt;
    return lineColors->at(index % lineColors->size());
}

void LineByLineRevealRenderer::draw(QPainter& painter, const QTextLayout& layout, const QColor& textColor) const {
    const int count = layout.lineCount();
    const double element = elementDuration(count);
    const double time = std::max(std::min(elapsedTime, totalDuration), 0.0);
    for (int index = 0; index < count; ++index) {
        const QTextLine line = layout.lineAt(index);
        // A line whose turn has not come stays at time 0, drawn at its full starting offset.
        const double lineTime = std::clamp(time - lineStart(index, count), 0.0, element);
        const double height = line.ascent() + line.descent();
        painter.save();
        painter.translate(0, translation(style.lineYOffsetMultiplier * height, element, lineTime));
        // The pen colours only the glyphs.
        painter.setPen(tint(index).value_or(textColor));
        line.draw(&painter, QPointF(0, 0));
        painter.restore();
    }
}

}  // namespace nemora
