/*
 * Draws a ring and a turning arc, with an endlessly looping animation as the only clock. Each new
 * value of the animation asks for a repaint, and paintEvent() reads the angle back through
 * rotation(). Show and hide events start, resume and pause the animation, so a hidden spinner asks
 * for no frames.
 */
#include "DesignSystem/AccentSpinner.h"

#include "DesignSystem/ViewEnvironment.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace nemora {

AccentSpinner::AccentSpinner(qreal size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), size_(size), color_(std::move(color)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(qCeil(size_), qCeil(size_));
    turn_.setStartValue(0.0);
    turn_.setEndValue(360.0);
    turn_.setDuration(turnMilliseconds);
    // A loop count of -1 repeats until stopped. The linear curve keeps the speed even where 360
    // wraps to 0.
    turn_.setLoopCount(-1);
    turn_.setEasingCurve(QEasingCurve::Linear);
    connect(&turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&ViewEnvironment::application(), &ViewEnvironment::anyChanged, this, qOverload<>(&QWidget::update));
}

void AccentSpinner::setColor(const std::optional<QColor>& color) {
    color_ = color;
    update();
}

// The default size 16 gives 1.92 and so takes the minimum of 2; size 50 gives 6.
qreal AccentSpinner::lineWidth(qreal size) {
    return std::max(size * 0.12, 2.0);
}

QColor AccentSpinner::arcColor() const {
    return color_.value_or(ViewEnvironment::appAccentColor(this));
}

QColor AccentSpinner::trackColor() const {
    // The faintest label colour of the palette.
    QColor color = palette().color(QPalette::Active, QPalette::WindowText);
    color.setAlphaF(0.26f);
    return color;
}

qreal AccentSpinner::rotation() const {
    return turn_.state() == QAbstractAnimation::Stopped ? 0.0 : turn_.currentValue().toReal();
}

void AccentSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = lineWidth();
    // The pen straddles the outline, so the circle is inset by half a stroke: size 16 with stroke
    // 2 gives a 14-wide circle at 1, 1.
    const QRectF circle(width / 2, width / 2, size_ - width, size_ - width);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(trackColor(), width));
    painter.drawEllipse(circle);

    // Qt counts angles anticlockwise from three o'clock in 1/16 degrees; the
    // arc starts at twelve and reaches a fifth of the way round clockwise,
    // and the whole of it turns clockwise.
    QPen arcPen(arcColor(), width);
    arcPen.setCapStyle(Qt::RoundCap);
    painter.setPen(arcPen);
    // Subtracting makes the turn clockwise: at rotation 90 the arc starts at angle 0, three
    // o'clock. Its span is -0.2 * 360 * 16 = -1152.
    const qreal start = 90.0 - rotation();
    painter.drawArc(circle, qRound(start * 16), qRound(-arcFraction * 360.0 * 16));
}

void AccentSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Resuming keeps the angle reached before hiding; only the first show starts from 0.
    if (turn_.state() == QAbstractAnimation::Paused) {
        turn_.resume();
    } else if (turn_.state() == QAbstractAnimation::Stopped) {
        turn_.start();
    }
}

void AccentSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (turn_.state() == QAbstractAnimation::Running) turn_.pause();
}

void AccentSpinner::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

}  // namespace nemora
