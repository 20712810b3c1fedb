#include "DesignSystem/Components/AvatarPainter.h"

#include "DesignSystem/Components/SystemSymbol.h"

#include <QPainter>
#include <QPainterPath>

namespace nemora {

namespace {

void paintPerson(QPainter& painter, const QRectF& area) {
    // Head and shoulders, for when the theme has no person icon.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const qreal w = area.width();
    painter.drawEllipse(QRectF(area.left() + w * 0.3, area.top() + w * 0.05, w * 0.4, w * 0.4));
    painter.drawChord(QRectF(area.left() + w * 0.1, area.top() + w * 0.5, w * 0.8, w * 0.9), 0, 180 * 16);
}

}  // namespace

void AvatarPainter::paint(QPainter& painter, const QRect& rect, const std::optional<QImage>& image) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect));
    painter.setClipPath(circle, Qt::IntersectClip);
    if (image && !image->isNull()) {
        // Fill the circle, keeping the aspect ratio and cropping the overflow.
        const QSizeF scaled = QSizeF(image->size()).scaled(QSizeF(rect.size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target(QPointF(rect.center()) - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        painter.drawImage(target.translated(0.5, 0.5), *image);
    } else {
        painter.fillRect(rect, QColor(142, 142, 147));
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
