/*
 * Measures and draws an added and a removed count side by side as one pair. Size hint and painting
 * build their strings with the same two text functions, and one helper derives the monospaced font
 * from the base font. The painter is saved and restored, so callers keep their font and pen.
 */
#include "DesignSystem/Components/LineStatsPainter.h"

#include "DesignSystem/DesignKit.h"

#include <QFontDatabase>
#include <QPainter>

namespace nemora {

namespace {

QString number(int value, QLocale locale) {
    // The locale is a copy, so the caller's options stay as they were.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value);
}

QFont statsFont(const QFont& base) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const qreal size = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
    // One point under the base, but at least 8: 13 gives 12, 8.5 gives 8. A base sized in pixels
    // reports -1 points and counts as 10.
    font.setPointSizeF(std::max(size - 1, 8.0));
    return font;
}

}  // namespace

QString LineStatsPainter::addedText(const Stats& stats, const QLocale& locale) {
    return QChar('+') + number(stats.added, locale);
}

QString LineStatsPainter::removedText(const Stats& stats, const QLocale& locale) {
    return QChar('-') + number(stats.removed, locale);
}

QSize LineStatsPainter::sizeHint(const Stats& stats, const QFont& base) {
    const QFontMetrics metrics(statsFont(base));
    return {metrics.horizontalAdvance(addedText(stats)) + spacing + metrics.horizontalAdvance(removedText(stats)),
            metrics.height()};
}

void LineStatsPainter::paint(QPainter& painter, const QRect& rect, const Stats& stats) {
    painter.save();
    const QFont font = statsFont(painter.font());
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QString added = addedText(stats);
    const QSize size = sizeHint(stats, painter.font());
    QRect area(rect.left(), rect.top(), metrics.horizontalAdvance(added), rect.height());
    area.moveLeft(rect.left() + std::max(0, (rect.width() - size.width()) / 2));
    painter.setPen(DesignKit::Color::green());
    painter.drawText(area, Qt::AlignCenter, added);
    const QString removed = removedText(stats);
    // QRect::right() is left + width - 1, hence the + 1: an added count at x 10, 30 wide, puts the
    // removed one at 44.
    area = QRect(area.right() + 1 + spacing, rect.top(), metrics.horizontalAdvance(removed), rect.height());
    painter.setPen(DesignKit::Color::red());
    painter.drawText(area, Qt::AlignCenter, removed);
    painter.restore();
}

}  // namespace nemora
