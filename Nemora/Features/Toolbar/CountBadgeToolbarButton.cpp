/*
 * Paints the base button first and then, when a count is set, a small red capsule with the
 * localized number on top. A count of zero is still a count and paints "0".
 */
#include "Features/Toolbar/CountBadgeToolbarButton.h"

#include "DesignSystem/DesignKit.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace nemora {

namespace {


}  // namespace

void CountBadgeToolbarButton::setBadge(std::optional<std::int64_t> count) {
    if (badge_ == count) return;
    badge_ = count;
    updateGeometry();
    update();
}

QString CountBadgeToolbarButton::badgeText() const {
    return badge_ ? QLocale().toString(static_cast<qlonglong>(*badge_)) : QString();
}

QSize CountBadgeToolbarButton::sizeHint() const {
    // Room on the right for the badge to hang over the icon's corner.
    return ToolbarButton::sizeHint() + QSize(10, 0);
}

void CountBadgeToolbarButton::paintEvent(QPaintEvent* event) {
    ToolbarButton::paintEvent(event);
    if (!badge_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = this->font();
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    const QString text = badgeText();
    const int height = 13;
    // The width never falls below the height, so a short text gets a circle: an advance of 5 gives
    // max(13, 12) = 13, an advance of 12 gives a capsule 19 wide.
    const int width = std::max(height, painter.fontMetrics().horizontalAdvance(text) + 7);
    const QRectF capsule(this->width() - width - 1, 1, width, height);
    painter.setPen(Qt::NoPen);
    QColor fill = DesignKit::Color::red(palette());
    // A disabled button fades only the capsule; the text stays opaque white.
    if (!isEnabled()) fill.setAlphaF(0.5);
    painter.setBrush(fill);
    painter.drawRoundedRect(capsule, height / 2.0, height / 2.0);
    painter.setPen(Qt::white);
    painter.drawText(capsule, Qt::AlignCenter, text);
}

}  // namespace nemora
