#include "DesignSystem/Components/AvatarPainter.h"

#include "DesignSystem/Components/SystemSymbol.h"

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

}  // namespace

void AvatarPainter::paint(QPainter& painter, const QRect& rect, const std::optional<QImage>& image) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Filling an ellipse is far cheaper than clipping to one, row after row.
    if (image && !image->isNull()) {
        // Fill the circle, keeping the aspect ratio and cropping the overflow.
        const QSizeF source(image->size());
        const qreal scale = std::max(rect.width() / source.width(), rect.height() / source.height());
        QTransform placement;
        placement.translate(rect.center().x() + 0.5 - source.width() * scale / 2,
                            rect.center().y() + 0.5 - source.height() * scale / 2);
        placement.scale(scale, scale);
        QBrush brush(*image);
        brush.setTransform(placement);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setBrush(brush);
        painter.drawEllipse(QRectF(rect));
    } else {
        painter.setBrush(QColor(142, 142, 147));
        painter.drawEllipse(QRectF(rect));
        // The padded square lies inside the circle.
        const QRect inner = rect.adjusted(placeholderPadding, placeholderPadding, -placeholderPadding,
                                          -placeholderPadding);
        const QIcon icon = SystemSymbol::icon(QStringLiteral("person.fill"));
        if (icon.isNull()) {
            paintPerson(painter, inner);
        } else {
            icon.paint(&painter, inner);
        }
    }
    painter.restore();
}

}  // namespace nemora
