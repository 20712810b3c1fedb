#include "DesignSystem/Components/ElidedLabel.h"

#include "Core/Utilities/VisibleText.h"

#include <QEvent>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace nemora {

namespace {

// More than any few lines can hold at any width a label gets: a subject of
// 100,000 characters is not laid out whole to show its start.
constexpr qsizetype laidOutLength = 4096;

}  // namespace

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : PlainLabel(parent), mode_(mode) {
    // The width comes from the layout, never from the text: a long text
    // would otherwise widen whatever holds it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
    full_ = text;
    updateGeometry();
    updateText();
}

void ElidedLabel::setMaximumLines(int lines) {
    maximumLines_ = std::max(1, lines);
    setWordWrap(maximumLines_ > 1);
    updateText();
}

QSize ElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int width = fontMetrics().horizontalAdvance(visibleText(full_.left(laidOutLength)));
    return {width + margins.left() + margins.right() + 2 * margin(), PlainLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + margins.left() + margins.right() + 2 * margin(),
            PlainLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    PlainLabel::resizeEvent(event);
    updateText();
}

void ElidedLabel::changeEvent(QEvent* event) {
    PlainLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        updateText();
    }
}

void ElidedLabel::updateText() {
    const int room = contentsRect().width() - 2 * margin();
    const QString whole = visibleText(full_);
    QString shown;
    if (room <= 0) {
        shown = whole.left(laidOutLength);
    } else if (maximumLines_ == 1) {
        // Measured as sizeHint() measures: elidedText rounds otherwise and
        // would shorten a text given exactly its own width.
        const QString start = whole.left(laidOutLength);
        shown = fontMetrics().horizontalAdvance(start) <= room ? start : fontMetrics().elidedText(start, mode_, room);
    } else {
        shown = wrapped(whole, room);
    }
    setText(shown);
    const bool shortened = shown.size() < whole.size() || shown.contains(QChar(0x2026));
    setToolTip(room > 0 && shortened ? plainToolTip(full_) : QString());
}

// The text as the label wraps it, unchanged while it fits in the lines and
// wraps at spaces; otherwise its lines written out, the last one elided.
QString ElidedLabel::wrapped(const QString& shown, int width) const {
    const QString head = shown.left(laidOutLength);
    QTextLayout layout(head, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    bool brokeAWord = false;
    bool overflows = head.size() < shown.size();
    qsizetype lastStart = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maximumLines_) {
            overflows = true;
            break;
        }
        const qsizetype end = line.textStart() + line.textLength();
        if (end < head.size() && !head[end - 1].isSpace() && !head[end].isSpace()) brokeAWord = true;
        lastStart = line.textStart();
        lines << head.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (!overflows && !brokeAWord) return shown;
    if (overflows && !lines.isEmpty()) {
        // The last line runs on into the text that did not fit, and is cut there.
        lines.last() = fontMetrics().elidedText(head.mid(lastStart, laidOutLength / 4) + QChar(0x2026), mode_, width);
    }
    for (QString& line : lines) line = line.trimmed();
    return lines.join(QLatin1Char('\n'));
}

}  // namespace nemora
