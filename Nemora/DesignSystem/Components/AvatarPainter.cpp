#include "DesignSystem/Components/AvatarPainter.h"

#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/DesignKit.h"

#include <QCache>
#include <QPaintDevice>
#include <QPainter>

namespace nemora {

namespace {

void paintPerson(QPainter& painter, const QRectF& area) {
    // Head and shoulders, for when the theme has no person icon.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const qreal w = area.width();
    painter.drawEllipse(QRectF(area.left() + w * 0.3, area.top() + w * 0.05, w * 0.4, w * 0.4));
    painter.drawChord(QRectF(area.left() + w * 0.1, area.top() + w * 0.55, w * 0.8, w * 0.9), 0, 180 * 16);
}

void paintPicture(QPainter& painter, const QRect& rect, const QImage& image) {
    // Fill the circle, keeping the aspect ratio and cropping the overflow.
    const QSizeF source(image.size());
    const qreal scale = std::max(rect.width() / source.width(), rect.height() / source.height());
    QTransform placement;
    placement.translate(rect.center().x() + 0.5 - source.width() * scale / 2,
                        rect.center().y() + 0.5 - source.height() * scale / 2);
    placement.scale(scale, scale);
    QBrush brush(image);
    brush.setTransform(placement);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setBrush(brush);
    painter.drawEllipse(QRectF(rect));
}

// Pictures already scaled and cut to a circle, by picture, size and pixel
// ratio: scaling a picture down on every paint costs far more than a copy.
QCache<QString, QImage>& circles() {
    static QCache<QString, QImage> cache(4 * 1024 * 1024);
    return cache;
}

}  // namespace

void AvatarPainter::paint(QPainter& painter, const QRect& rect, const std::optional<QImage>& image) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Filling an ellipse is far cheaper than clipping to one, row after row.
    if (image && !image->isNull()) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
        const QString key = QStringLiteral("%1|%2x%3|%4").arg(image->cacheKey()).arg(rect.width()).arg(rect.height()).arg(ratio);
        const QImage* circle = circles().object(key);
        if (!circle) {
            auto* made = new QImage(QSize(qCeil(rect.width() * ratio), qCeil(rect.height() * ratio)),
                                    QImage::Format_ARGB32_Premultiplied);
            made->setDevicePixelRatio(ratio);
            made->fill(Qt::transparent);
            {
                QPainter circlePainter(made);
                circlePainter.setRenderHint(QPainter::Antialiasing);
                circlePainter.setPen(Qt::NoPen);
                paintPicture(circlePainter, QRect(QPoint(0, 0), rect.size()), *image);
            }
            circle = made;
            if (!circles().insert(key, made, made->sizeInBytes())) circle = nullptr;
        }
        if (circle) {
            painter.drawImage(rect.topLeft(), *circle);
        } else {
            paintPicture(painter, rect, *image);
        }
    } else {
        painter.setBrush(DesignKit::Color::gray());
        painter.drawEllipse(QRectF(rect));
        // The padded square lies inside the circle.
        const QRect inner = rect.adjusted(placeholderPadding, placeholderPadding, -placeholderPadding,
                                          -placeholderPadding);
        if (SystemSymbol::icon(QStringLiteral("person.fill")).isNull()) {
            paintPerson(painter, inner);
        } else {
            SystemSymbol::paint(painter, inner, QStringLiteral("person.fill"), Qt::white);
        }
    }
    painter.restore();
}

}  // namespace nemora
