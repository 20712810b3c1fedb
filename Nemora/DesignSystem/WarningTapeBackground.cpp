#include "DesignSystem/WarningTapeBackground.h"

#include "Core/Services/AppActivationMonitor.h"

#include <QPainter>
#include <QPainterPath>

#include <chrono>
#include <cmath>

namespace nemora {

WarningTapeBackground::WarningTapeBackground(const QColor& baseColor, const QColor& stripeColor, Clock& clock,
                                             QWidget* parent)
    : QWidget(parent), baseColor_(baseColor), stripeColor_(stripeColor), clock_(clock), start_(clock.now()) {
    frames_.setInterval(frameInterval);
    connect(&frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&AppActivationMonitor::shared(), &AppActivationMonitor::isActiveChanged, this, [this] {
        updateAnimation();
        update();
    });
}

qreal WarningTapeBackground::stripeOffset() const {
    const double seconds = std::chrono::duration<double>(clock_.now() - start_).count();
    return std::fmod(seconds * speed, bandThickness + bandSpacing);
}

bool WarningTapeBackground::showsStripes() const {
    return AppActivationMonitor::shared().isActive();
}

void WarningTapeBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), baseColor_);
    if (!showsStripes()) return;
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal period = bandThickness + bandSpacing;
    const qreal h = height();
    // Bands leaning 45°, entering from the left as the offset grows.
    QPainterPath bands;
    for (qreal x = stripeOffset() - period - h; x < width() + period; x += period) {
        QPolygonF band;
        band << QPointF(x, h) << QPointF(x + bandThickness, h) << QPointF(x + bandThickness + h, 0)
             << QPointF(x + h, 0);
        bands.addPolygon(band);
        bands.closeSubpath();
    }
    painter.fillPath(bands, stripeColor_);
}

void WarningTapeBackground::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateAnimation();
}

void WarningTapeBackground::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateAnimation();
}

void WarningTapeBackground::updateAnimation() {
    if (isVisible() && showsStripes()) {
        if (!frames_.isActive()) frames_.start();
    } else {
        frames_.stop();
    }
}

}  // namespace nemora
