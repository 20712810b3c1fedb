#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRect;

namespace nemora {

// The icons the shared controls name by their symbol names ("tag.fill"),
// looked up in the desktop's icon theme under the freedesktop name that
// means the same thing, else taken from our own bundled drawings. Freedesktop
// names pass through unchanged. GUI thread only: lookups and pixmaps are
// kept for the life of the application.
class SystemSymbol {
public:
    // The freedesktop name for `symbol`, or `symbol` itself when unmapped.
    static QString themeName(const QString& symbol);
    // The themed icon, else the bundled one; null when neither exists.
    static QIcon icon(const QString& symbol);
    // Whether we ship a drawing of `symbol` for themes that lack it.
    static bool hasBundledIcon(const QString& symbol);
    // The icon in one flat colour, as controls show symbols: in their
    // foreground colour. Null when there is no icon.
    static QPixmap pixmap(const QString& symbol, int side, const QColor& color, qreal devicePixelRatio = 1);
    // Paints pixmap() into `rect` (a square) at the painter's pixel ratio.
    static void paint(QPainter& painter, const QRect& rect, const QString& symbol, const QColor& color);
};

}  // namespace nemora
