/*
 * Paints a translucent pane in layers: a window-coloured sheet, an optional tint, then a rim. The
 * setters only store values and request a repaint; paintEvent() resolves the tint, the shape and
 * the reduced-glass setting afresh each time. The static paint() does the drawing from its
 * arguments alone, so it also works without a pane widget.
 */
#include "DesignSystem/GlassBackground.h"

#include "DesignSystem/DesignKit.h"

#include "DesignSystem/MaterialBackground.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace nemora {

namespace {

constexpr qreal glassTintOpacity = 0.35;

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

}  // namespace

GlassBackground::GlassBackground(QWidget* parent) : QWidget(parent) {
    // Whether glass is reduced is read while painting, so a change in the environment needs
    // nothing more than a repaint.
    connect(&ViewEnvironment::application(), &ViewEnvironment::anyChanged, this, qOverload<>(&QWidget::update));
}

void GlassBackground::setTint(const std::optional<QColor>& tint) {
    tint_ = tint;
    // The last setter called wins: without this reset shownTint() would go on returning the window
    // tint.
    windowTint_ = false;
    update();
}

void GlassBackground::setWindowTint() {
    windowTint_ = true;
    update();
}

std::optional<QColor> GlassBackground::shownTint() const {
    // Computed on each call rather than stored, so it matches the current palette.
    if (windowTint_) return DesignKit::Color::glassTint(palette());
    return tint_;
}

void GlassBackground::setCornerRadius(const std::optional<qreal>& radius) {
    cornerRadius_ = radius;
    update();
}

bool GlassBackground::isReduced() const {
    return ViewEnvironment::reduceGlass(this);
}

void GlassBackground::paint(QPainter& painter, const QPainterPath& shape, const std::optional<QColor>& tint,
                            bool reduceGlass, const QPalette& palette) {
    // Returns before the painter is touched; the material pane draws everything itself.
    if (reduceGlass) {
        MaterialBackground::paint(painter, shape, tint, true, palette);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = shape.boundingRect();
    // Judged by the window colour's lightness, so it follows the palette given, not a system
    // setting.
    const bool dark = palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
    // A thin sheet of the window colour, lighter at the top like a lit surface.
    QLinearGradient sheet(bounds.topLeft(), bounds.bottomLeft());
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    sheet.setColorAt(0, withAlpha(window.lighter(dark ? 140 : 104), 0.42));
    sheet.setColorAt(1, withAlpha(window, 0.28));
    painter.fillPath(shape, sheet);
    // The tint's own alpha still counts: 0.8 becomes 0.8 * 0.35 = 0.28.
    if (tint) painter.fillPath(shape, withAlpha(*tint, tint->alphaF() * glassTintOpacity));
    // The rim: bright above, fading below.
    QLinearGradient rim(bounds.topLeft(), bounds.bottomLeft());
    rim.setColorAt(0, withAlpha(Qt::white, dark ? 0.28 : 0.7));
    rim.setColorAt(1, withAlpha(Qt::white, dark ? 0.06 : 0.2));
    // A stroke is centred on the outline, so the clip leaves only its inner half: 1 of the rim's 2
    // units, and half a unit of the dark line drawn over it. The restore() below also lifts the
    // clip.
    painter.setClipPath(shape);
    painter.setPen(QPen(QBrush(rim), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.setPen(QPen(withAlpha(Qt::black, dark ? 0.3 : 0.08), 1));
    painter.drawPath(shape);
    painter.restore();
}

void GlassBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, MaterialBackground::shape(QRectF(rect()), cornerRadius_), shownTint(),
          isReduced(), palette());
}

void GlassBackground::changeEvent(QEvent* event) {
    // A new parent may bring another environment.
    if (event->type() == QEvent::ParentChange) update();
    QWidget::changeEvent(event);
}

}  // namespace nemora
