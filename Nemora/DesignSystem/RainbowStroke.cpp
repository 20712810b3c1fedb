/*
 * Paints a glowing, turning outline as a child widget laid over its target. A timer asks for a
 * repaint every 16 ms while the outline is both animating and visible. The timer carries no phase:
 * each paint reads the clock and derives the gradient's angle from it, so late or lost ticks don't
 * slow the turning. A filter on the target follows its resizes.
 */
#include "DesignSystem/RainbowStroke.h"

#include "DesignSystem/DesignKit.h"
#include "DesignSystem/MaterialBackground.h"

#include <QConicalGradient>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <chrono>
#include <cmath>

namespace nemora {

RainbowStroke::RainbowStroke(QWidget* target, Clock& clock) : QWidget(target), clock_(clock) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(target->rect());
    target->installEventFilter(this);
    frames_.setInterval(std::chrono::milliseconds(16));
    connect(&frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // Part of its target: on view whenever the target is.
    show();
}

void RainbowStroke::setAnimating(bool animating) {
    if (animating_ == animating) return;
    animating_ = animating;
    updateTimer();
    // Needed for stopping above all: the timer is off by then, and without this the last frame
    // would stay on screen.
    update();
}

void RainbowStroke::setLineWidth(qreal width) {
    lineWidth_ = width;
    update();
}

void RainbowStroke::setBlurRadius(qreal radius) {
    blurRadius_ = radius;
    update();
}

void RainbowStroke::setCornerRadius(const std::optional<qreal>& radius) {
    cornerRadius_ = radius;
    update();
}

qreal RainbowStroke::startAngle(Clock::TimePoint now) {
    const double seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    // The remainder is the time into the current turn: at 4.0 s it is 0.8 of 1.6 s, half a turn,
    // so 180 degrees.
    return std::fmod(seconds, revolutionSeconds) / revolutionSeconds * 360.0;
}

bool RainbowStroke::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // Puts the outline back above siblings that were added to the target after it.
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void RainbowStroke::paintEvent(QPaintEvent*) {
    if (!animating_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke spreads half its width to either side of its path, so the path moves in by that
    // half to keep the line inside the widget: 0.85 from each edge for a width of 1.7.
    const QRectF area = QRectF(rect()).adjusted(lineWidth_ / 2, lineWidth_ / 2, -lineWidth_ / 2, -lineWidth_ / 2);
    const QPainterPath outline = MaterialBackground::shape(area, cornerRadius_);

    // Qt turns gradients anticlockwise; negating the angle keeps the colours
    // going round clockwise.
    QConicalGradient gradient(area.center(), -startAngle(clock_.now()));
    const QColor colors[] = {DesignKit::Color::red(),    DesignKit::Color::orange(), DesignKit::Color::yellow(),
                             DesignKit::Color::green(),  DesignKit::Color::blue(),   DesignKit::Color::purple()};
    const int count = static_cast<int>(std::size(colors));
    for (int i = 0; i < count; ++i) gradient.setColorAt(static_cast<qreal>(i) / count, colors[i]);
    // The six colours sit at 0, 1/6 and so on up to 5/6. Red again at 1 closes the circle, so
    // purple blends back into it instead of ending in a hard edge.
    gradient.setColorAt(1, colors[0]);

    // No blur filter on a plain painter: a few wider, fainter strokes give
    // the same glow.
    constexpr int glowSteps = 3;
    for (int step = glowSteps; step >= 1; --step) {
        // With the default sizes the widths are 7.3, then about 5.4 and 3.6. The strokes overlap,
        // so the glow is strongest near the line and fades outwards.
        QPen glow(QBrush(gradient), lineWidth_ + 2 * blurRadius_ * step / glowSteps);
        painter.setOpacity(0.18);
        painter.strokePath(outline, glow);
    }
    painter.setOpacity(1);
    painter.strokePath(outline, QPen(QBrush(gradient), lineWidth_));
}

void RainbowStroke::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateTimer();
}

void RainbowStroke::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateTimer();
}

void RainbowStroke::updateTimer() {
    // Both conditions matter: an outline set to animate under a hidden target runs no timer until
    // showEvent() comes here again.
    if (animating_ && isVisible()) {
        frames_.start();
    } else {
        frames_.stop();
    }
}

}  // namespace nemora
