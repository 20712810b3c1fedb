/*
 * Paints the rounded background of a sidebar row and picks the brush for its label.
 * paintBackground() fills a selected row whether or not it is hovered and hands any other row to
 * paintHoverBackground(); both take their outline from rowShape(). They restore the painter's
 * state after filling, so a delegate can go on drawing with its own settings.
 */
#include "DesignSystem/SidebarItemStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace nemora {

namespace {

QPainterPath rowShape(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, SidebarItemStyle::hoverCornerRadius, SidebarItemStyle::hoverCornerRadius);
    return path;
}

}  // namespace

void SidebarItemStyle::paintBackground(QPainter& painter, const QRectF& rect, bool isHovered, const QColor& accent,
                                       const QPalette& palette) const {
    if (!isSelected) {
        paintHoverBackground(painter, rect, isHovered, palette);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(rowShape(rect), selectedBackground.value_or(QBrush(accent)));
    painter.restore();
}

QBrush SidebarItemStyle::foreground(const QPalette& palette) const {
    // The Active group keeps the label's colour the same while the window is inactive.
    return isSelected ? selectedForeground : palette.brush(QPalette::Active, QPalette::WindowText);
}

void SidebarItemStyle::paintHoverBackground(QPainter& painter, const QRectF& rect, bool isHovered,
                                            const QPalette& palette) {
    if (!isHovered) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(rowShape(rect), hoverColor(palette));
    painter.restore();
}

QColor SidebarItemStyle::hoverColor(const QPalette& palette) {
    QColor color = palette.color(QPalette::Active, QPalette::PlaceholderText);
    // Replaces the alpha the placeholder colour brings along, so the fill has an opacity of 0.12
    // whatever the palette's own alpha is.
    color.setAlphaF(static_cast<float>(hoverOpacity));
    return color;
}

}  // namespace nemora
