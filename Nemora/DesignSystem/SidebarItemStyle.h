#pragma once

#include <QBrush>
#include <QColor>
#include <QPalette>
#include <QRectF>

#include <optional>

class QPainter;

namespace nemora {

// How a delegate paints a sidebar or settings-sidebar row. A selected row
// is filled (with `selectedBackground`, else the accent colour) and its
// label drawn with `selectedForeground`; an unselected row shows a faint
// fill while hovered. The whole row is rounded by the hover clip.
struct SidebarItemStyle {
    static constexpr qreal hoverCornerRadius = 8;
    static constexpr qreal hoverOpacity = 0.12;

    bool isSelected = false;
    std::optional<QBrush> selectedBackground;
    QBrush selectedForeground = QBrush(Qt::white);
    // Kept for callers that pass one; the hover clip decides the rounding.
    qreal cornerRadius = 6;

    void paintBackground(QPainter& painter, const QRectF& rect, bool isHovered, const QColor& accent,
                         const QPalette& palette) const;
    // The brush for the row's label.
    QBrush foreground(const QPalette& palette) const;

    // The hover fill alone, for rows that are not buttons.
    static void paintHoverBackground(QPainter& painter, const QRectF& rect, bool isHovered, const QPalette& palette);
    static QColor hoverColor(const QPalette& palette);
};

}  // namespace nemora
