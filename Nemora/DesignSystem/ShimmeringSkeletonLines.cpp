/*
 * Draws a stack of capsule-shaped bars and sweeps a highlight over them. The timer runs while the
 * widget is shown and has at least one width, and its ticks only ask for a repaint. paintEvent()
 * reads the clock once for all lines, so they share one phase, while each band's size and travel
 * follow from its own line's width.
 */
#include "DesignSystem/ShimmeringSkeletonLines.h"

#include "DesignSystem/DesignKit.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace nemora {

ShimmeringSkeletonLines::ShimmeringSkeletonLines(QList<qreal> widths, Clock& clock, QWidget* parent)
    : QWidget(parent), widths_(std::move(widths)), clock_(clock) {
    frames_.setInterval(std::chrono::milliseconds(16));
    connect(&frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

QSize ShimmeringSkeletonLines::sizeHint() const {
    if (widths_.isEmpty()) return QSize(0, 0);
    const qreal widest = *std::max_element(widths_.begin(), widths_.end());
    // There is one gap fewer than there are lines: three lines take 3 * 10 + 2 * 6 = 42. An empty
    // list must return earlier, as max_element() would then point at no element and the height
    // would come to -6.
    const qreal height = widths_.size() * lineHeight + (widths_.size() - 1) * lineSpacing;
    return QSize(qCeil(widest), qCeil(height));
}

qreal ShimmeringSkeletonLines::bandWidth(qreal lineWidth) {
    // The floor of 32 keeps the band visible on short lines: a width of 100 gives 42, but 50 would
    // give 21 and gets 32.
    return std::max(lineWidth * 0.42, 32.0);
}

double ShimmeringSkeletonLines::phase(Clock::TimePoint now) {
    const double seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    // At 3.0 s the remainder is 0.5 of 1.25 s, a phase of 0.4. The phase drops back to 0 before it
    // reaches 1.
    return std::fmod(seconds, sweepSeconds) / sweepSeconds;
}

void ShimmeringSkeletonLines::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double sweep = phase(clock_.now());
    QColor fill = DesignKit::Color::gray(palette());
    fill.setAlphaF(0.2f);
    QColor light(Qt::white);
    light.setAlphaF(0.6f);
    qreal y = 0;
    for (const qreal width : widths_) {
        const QRectF line(0, y, width, lineHeight);
        QPainterPath capsule;
        capsule.addRoundedRect(line, lineHeight / 2, lineHeight / 2);
        painter.fillPath(capsule, fill);

        const qreal band = bandWidth(width);
        // The band starts just outside the left end and runs on past the right one. For a width of
        // 100 the band is 42, so left goes from -42 towards 142; from 100 on, at a phase of about
        // 0.77, the line rests without a highlight until the next sweep.
        const qreal left = sweep * (width + 2 * band) - band;
        QLinearGradient shimmer(QPointF(left, 0), QPointF(left + band, 0));
        shimmer.setColorAt(0, Qt::transparent);
        shimmer.setColorAt(0.5, light);
        shimmer.setColorAt(1, Qt::transparent);
        painter.save();
        // Trims the rectangular band to the capsule's round ends and hides what lies outside the
        // line. The restore below lifts the clip, which would otherwise hide the next line's fill.
        painter.setClipPath(capsule);
        painter.fillRect(QRectF(left, y, band, lineHeight), shimmer);
        painter.restore();
        y += lineHeight + lineSpacing;
    }
}

void ShimmeringSkeletonLines::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!widths_.isEmpty()) frames_.start();
}

void ShimmeringSkeletonLines::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    frames_.stop();
}

}  // namespace nemora
