/*
 * Picks, places and draws the icon of a commit row. kind() chooses what to show, iconRect() gives
 * that kind its square, and paint() draws into that square, leaving pictures and their placeholder
 * to AvatarPainter.
 */
#include "DesignSystem/Components/CommitIconPainter.h"

#include "DesignSystem/Components/AvatarPainter.h"
#include "DesignSystem/Components/SystemSymbol.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace nemora {

CommitIconPainter::Kind CommitIconPainter::kind(bool isStashCommit, bool isMerge) {
    // Checked first, so a stash commit that is also a merge shows as a stash.
    if (isStashCommit) return Kind::stash;
    return isMerge ? Kind::merge : Kind::avatar;
}

QRect CommitIconPainter::iconRect(const QRect& rect, Kind kind) {
    const int side = kind == Kind::stash ? stashWidth : kind == Kind::merge ? mergeWidth : avatarSize;
    // In a 40 by 30 rectangle at the origin a merge dot starts at (14, 9); a rectangle smaller
    // than the icon is overrun, not fitted.
    return {rect.left() + (rect.width() - side) / 2, rect.top() + (rect.height() - side) / 2, side, side};
}

void CommitIconPainter::paint(QPainter& painter, const QRect& rect, Kind kind, const QColor& accentColor,
                              const std::optional<QImage>& avatar) {
    const QRect area = iconRect(rect, kind);
    switch (kind) {
    case Kind::stash:
        SystemSymbol::paint(painter, area, QStringLiteral("tray.full.fill"),
                            QGuiApplication::palette().color(QPalette::Text));
        break;
    case Kind::merge:
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accentColor);
        painter.drawEllipse(QRectF(area));
        painter.restore();
        break;
    case Kind::avatar: AvatarPainter::paint(painter, area, avatar); break;
    }
}

}  // namespace nemora
