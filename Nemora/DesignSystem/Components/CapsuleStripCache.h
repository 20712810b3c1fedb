#pragma once

#include <QMargins>
#include <QRect>
#include <QString>

#include <functional>

class QPainter;

namespace nemora {

// Draws capsule backgrounds that look the same in every column between
// their rounded ends (fills and gradients running top to bottom), as list
// rows need them: thousands of chips of varying widths. Each look is painted
// once into a wide strip; a capsule of any width is then its left part and
// the strip's right end, two plain image copies. An antialiased fill is far
// dearer than that, row after row. GUI thread only.
class CapsuleStripCache {
public:
    using PaintCapsule = std::function<void(QPainter&, const QRect&)>;

    // Draws what `paint` would draw into `rect`. `look` names everything the
    // drawing depends on besides the rectangle; `overhang` is how far the
    // drawing reaches outside the rectangle (a shadow). Too narrow a capsule
    // to have a middle is painted directly.
    static void draw(QPainter& painter, const QRect& rect, const QString& look, const QMargins& overhang,
                     const PaintCapsule& paint);
};

}  // namespace nemora
