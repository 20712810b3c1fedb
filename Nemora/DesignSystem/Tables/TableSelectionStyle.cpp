/*
 * Turns an accent colour into the selection colours of the application palette. setPalette
 * remembers the accent and derives one opaque fill for active and one for inactive windows;
 * updateAccentSelection also repaints the existing views. The accent is a single value shared by
 * the process, without locking, so calls belong on the GUI thread.
 */
#include "DesignSystem/Tables/TableSelectionStyle.h"

#include "DesignSystem/ColorResource.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QWidget>

namespace nemora {

namespace {

constexpr qreal activeAlpha = 0.4;
constexpr qreal tertiaryAlpha = 0.26;

QColor& storedAccent() {
    // A local static delays the colour lookup until first use, instead of running it during static
    // initialisation.
    static QColor accent = ColorResource::named(QStringLiteral("SignalBlue"), true);
    return accent;
}

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The translucent fill as it shows over the view's base. The styles fill a
// selected cell's text area a second time over the whole cell, so a
// translucent Highlight would show two tones.
QColor flattened(const QColor& fill, const QColor& base) {
    const float a = fill.alphaF();
    // At alpha 0.4 a channel of 0 over a base of 1 becomes 0.6, and the result is opaque.
    auto mix = [a](float top, float bottom) { return top * a + bottom * (1 - a); };
    return QColor::fromRgbF(mix(fill.redF(), base.redF()), mix(fill.greenF(), base.greenF()),
                            mix(fill.blueF(), base.blueF()));
}

}  // namespace

QColor TableSelectionStyle::accentColor() {
    return storedAccent();
}

QColor TableSelectionStyle::tertiaryLabelColor(const QPalette& palette) {
    return withAlpha(palette.color(QPalette::Inactive, QPalette::WindowText), tertiaryAlpha);
}

void TableSelectionStyle::applyAccentSelection(const QColor& color) {
    setPalette(color);
}

void TableSelectionStyle::updateAccentSelection(const QColor& color) {
    setPalette(color);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // findChildren returns descendants only, so a view that is itself a window needs its own
        // check.
        if (auto* view = qobject_cast<QAbstractItemView*>(window)) view->viewport()->update();
        for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) view->viewport()->update();
    }
}

void TableSelectionStyle::setPalette(const QColor& color) {
    storedAccent() = color;
    // Base, Text and WindowText are read but not changed, so repeated calls do not build up tint.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Active, QPalette::Highlight,
                     flattened(withAlpha(color, activeAlpha), palette.color(QPalette::Active, QPalette::Base)));
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     flattened(tertiaryLabelColor(palette), palette.color(QPalette::Inactive, QPalette::Base)));
    palette.setColor(QPalette::Active, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::Text));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Inactive, QPalette::Text));
    QApplication::setPalette(palette);
}

}  // namespace nemora
