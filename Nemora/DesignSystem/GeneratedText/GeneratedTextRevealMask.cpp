/*
 * Cuts already painted content down to a band at the top of an area, by clearing what lies below
 * the band and multiplying the rest by a vertical alpha gradient.
 */
#include "DesignSystem/GeneratedText/GeneratedTextRevealMask.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace nemora {

double GeneratedTextRevealMask::bandHeight(double areaHeight) const {
    const double p = std::clamp(progress, 0.0, 1.0);
    // The feather is added so that full progress pushes the soft edge out of the area: height 100
    // and feather 16 give a band of 116, fading only from 100 down. The minimum of 1 keeps apply()
    // from dividing by zero.
    return std::max(p * (areaHeight + style.maskFeatherWidth), 1.0);
}

void GeneratedTextRevealMask::apply(QPainter& painter, const QRectF& area) const {
    const double s = std::clamp(featherStrength, 0.0, 1.0);
    const double feather = style.maskFeatherWidth;
    const double band = bandHeight(area.height());

    QLinearGradient gradient(QPointF(0, area.top()), QPointF(0, area.top() + band));
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(std::max((band - std::min(band, feather)) / band, 0.0), Qt::white);
    QColor edge(Qt::white);
    edge.setAlphaF(static_cast<float>(1 - s));
    gradient.setColorAt(1, edge);

    painter.save();
    const QRectF bandRect(area.left(), area.top(), area.width(), band);
    if (bandRect.bottom() < area.bottom()) {
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(QRectF(area.left(), bandRect.bottom(), area.width(), area.bottom() - bandRect.bottom()),
                         Qt::transparent);
    }
    // DestinationIn scales the existing pixels by the gradient's alpha; its white is never seen.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillRect(bandRect, gradient);
    painter.restore();
}

}  // namespace nemora
