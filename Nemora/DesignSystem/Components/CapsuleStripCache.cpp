/*
 * Paints a capsule by copying two pieces of a cached, wider strip image. draw() paints narrow
 * capsules directly; for others it looks up a strip, has the callback paint a missing one, then
 * copies the left part and the right end. The strips share one cache bounded by bytes, and
 * whatever changes the drawing must be part of the key.
 */
#include "DesignSystem/Components/CapsuleStripCache.h"

#include <QCache>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace nemora {

namespace {

constexpr int stripStep = 256;
// Enough for a few hundred looks at list heights.
constexpr qsizetype cacheBytes = 8 * 1024 * 1024;

QCache<QString, QImage>& strips() {
    static QCache<QString, QImage> cache(cacheBytes);
    return cache;
}

// Columns from either end that the rounded end (and its antialiased rim)
// can reach; everything between is the same column repeated.
int endWidth(const QRect& rect, const QMargins& overhang) {
    // Height 20 with overhangs of 3 gives 10 + 2 + 3 = 15 columns; a capsule under 31 wide then
    // has no middle and draw() paints it directly.
    return (rect.height() + 1) / 2 + 2 + std::max(overhang.left(), overhang.right());
}

}  // namespace

void CapsuleStripCache::draw(QPainter& painter, const QRect& rect, const QString& look, const QMargins& overhang,
                             const PaintCapsule& paint) {
    const int end = endWidth(rect, overhang);
    const QRect outer = rect.marginsAdded(overhang);
    if (rect.width() < 2 * end + 1) {
        paint(painter, rect);
        return;
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    // Widths round up to a multiple of 256, so capsules 40 and 200 wide share one strip and 300
    // takes one of 512.
    const int stripWidth = ((rect.width() + stripStep - 1) / stripStep) * stripStep;
    const QString key = QStringLiteral("%1|%2x%3|%4,%5,%6,%7|%8")
                            .arg(look)
                            .arg(stripWidth)
                            .arg(rect.height())
                            .arg(overhang.left())
                            .arg(overhang.top())
                            .arg(overhang.right())
                            .arg(overhang.bottom())
                            .arg(ratio);
    const QImage* strip = strips().object(key);
    if (!strip) {
        // Shifted by the overhang so that a shadow to the left or above still lands inside the
        // image.
        const QRect stripRect(overhang.left(), overhang.top(), stripWidth, rect.height());
        const QSize logical = stripRect.marginsAdded(overhang).size();
        auto* image = new QImage(QSize(qCeil(logical.width() * ratio), qCeil(logical.height() * ratio)),
                                 QImage::Format_ARGB32_Premultiplied);
        image->setDevicePixelRatio(ratio);
        image->fill(Qt::transparent);
        {
            QPainter stripPainter(image);
            paint(stripPainter, stripRect);
        }
        strip = image;
        // insert() takes ownership and deletes an image it refuses, so strip must not be used
        // after a failure.
        if (!strips().insert(key, image, image->sizeInBytes())) {
            // Larger than the whole cache: paint directly.
            paint(painter, rect);
            return;
        }
    }
    // Logical columns of the strip image, from its left edge.
    const int rightStart = overhang.left() + stripWidth - end;
    // With width 100, height 20 and overhangs of 3, 88 columns from the left and 18 from column
    // 244 make up the 106 of outer.
    const int leftWidth = overhang.left() + rect.width() - end;
    // drawImage() takes the source in image pixels, hence the ratio, while the target is in
    // logical units.
    const auto source = [ratio, &outer](int x, int width) {
        return QRectF(x * ratio, 0, width * ratio, outer.height() * ratio);
    };
    painter.drawImage(QRectF(outer.left(), outer.top(), leftWidth, outer.height()), *strip, source(0, leftWidth));
    const int rightWidth = end + overhang.right();
    painter.drawImage(QRectF(outer.left() + leftWidth, outer.top(), rightWidth, outer.height()), *strip,
                      source(rightStart, rightWidth));
}

}  // namespace nemora
