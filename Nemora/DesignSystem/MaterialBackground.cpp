/*
 * Draws a pane in layers into a rounded path: window colour, tint if there is one, then the
 * border. The drawing sits in two static functions, shape() for the outline and paint() for the
 * layers, which need no widget of this class. The widget itself only stores tint and radius, asks
 * for a repaint when they are set, and passes them on in paintEvent().
 */
#include "DesignSystem/MaterialBackground.h"

#include "DesignSystem/DesignKit.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace nemora {

namespace {

// The desktop has no live blur behind windows; a mostly opaque window fill
// reads as the thinnest frosted material.
constexpr qreal materialOpacity = 0.72;

QColor withOpacity(QColor color, qreal opacity) {
    // Scales the colour's own alpha instead of replacing it: a tint of alpha 0.5 at opacity 0.8
    // ends up at 0.4.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

}  // namespace

MaterialBackground::MaterialBackground(QWidget* parent) : QWidget(parent) {}

void MaterialBackground::setTint(const std::optional<QColor>& tint) {
    tint_ = tint;
    update();
}

void MaterialBackground::setCornerRadius(const std::optional<qreal>& radius) {
    cornerRadius_ = radius;
    update();
}

QPainterPath MaterialBackground::shape(const QRectF& rect, const std::optional<qreal>& cornerRadius) {
    // Half the shorter side turns the ends into semicircles: 200 by 40 gives a radius of 20.
    const qreal radius = cornerRadius.value_or(std::min(rect.width(), rect.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void MaterialBackground::paint(QPainter& painter, const QPainterPath& shape, const std::optional<QColor>& tint,
                               bool isEnabled, const QPalette& palette) {
    if (!isEnabled) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Naming the Active group keeps the pane's colour the same when its window loses the focus.
    painter.fillPath(shape, withOpacity(palette.color(QPalette::Active, QPalette::Window), materialOpacity));
    if (tint) painter.fillPath(shape, withOpacity(*tint, tintOpacity));
    // A 2-point pen clipped to the shape leaves a 1-point border inside it.
    painter.setPen(QPen(withOpacity(DesignKit::Color::gray(palette), borderOpacity), 2));
    painter.setBrush(Qt::NoBrush);
    painter.setClipPath(shape);
    painter.drawPath(shape);
    painter.restore();
}

void MaterialBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, shape(QRectF(rect()), cornerRadius_), tint_, true, palette());
}

}  // namespace nemora
