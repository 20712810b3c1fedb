/*
 * Paints a confidence value as tinted text on a faint capsule of the same colour. Size hint and
 * painting share one font and one text, so the capsule fits what is drawn in it.
 */
#include "Features/Conflict/Suggestions/ConflictConfidenceBadge.h"

#include "Core/Utilities/Localized.h"
#include "DesignSystem/DesignKit.h"

#include <QPainter>

#include <cmath>

namespace nemora {

namespace {

constexpr int horizontalPadding = 6;
constexpr int verticalPadding = 2;

}  // namespace

ConflictConfidenceBadge::ConflictConfidenceBadge(double confidence, QWidget* parent)
    : QWidget(parent), confidence_(confidence) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int ConflictConfidenceBadge::percent(double confidence) {
    // Display and colour are decided apart: 0.497 gives 49.7 and shows as 50, yet isLow still
    // holds for it and the badge is orange.
    return static_cast<int>(std::lround(confidence * 100.0));
}

QString ConflictConfidenceBadge::text() const {
    return Localized(QStringLiteral("conflict.suggestion.confidence"), percent(confidence_));
}

QColor ConflictConfidenceBadge::color() const {
    return isLow(confidence_) ? DesignKit::Color::orange(palette()) : palette().color(QPalette::PlaceholderText);
}

QFont ConflictConfidenceBadge::badgeFont() const {
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() - 2);
    caption.setBold(true);
    return caption;
}

QSize ConflictConfidenceBadge::sizeHint() const {
    const QFontMetrics metrics(badgeFont());
    return {metrics.horizontalAdvance(text()) + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
}

void ConflictConfidenceBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A copy is made translucent; the text below asks for the full colour again.
    QColor fill = color();
    fill.setAlphaF(0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // The half-pixel inset keeps the smoothed edge inside the widget. A height of 20 leaves 19 and
    // a radius of 9.5, which makes the ends semicircles.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setFont(badgeFont());
    painter.setPen(color());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace nemora
