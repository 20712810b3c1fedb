/*
 * Builds the conflict colours from named colour resources, each as a light and dark pair. Because
 * both forms are kept, a pair can be cached for the whole run and still follow a change of
 * appearance when it is resolved against a palette.
 */
#include "Features/Conflict/View/ConflictPalette.h"

#include "DesignSystem/ColorResource.h"

namespace nemora {

namespace {

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The system colours in their light and dark forms; tints at 20 %.
QColor signal(const char* name, bool dark) { return ColorResource::named(QString::fromLatin1(name), dark); }

// Both forms get the same alpha, so whatever is painted beneath a tinted row still shows through.
RowBackground tint(QColor light, QColor dark) {
    return {withAlpha(light, 0.2), withAlpha(dark, 0.2)};
}

}  // namespace

RowBackground ConflictPalette::oursTint() {
    static const RowBackground color = tint(signal("SignalBlue", false), signal("SignalBlue", true));
    return color;
}

RowBackground ConflictPalette::theirsTint() {
    static const RowBackground color = tint(signal("SignalYellow", false), signal("SignalYellow", true));
    return color;
}

RowBackground ConflictPalette::unresolvedTint() {
    static const RowBackground color = tint(signal("SignalPurple", false), signal("SignalPurple", true));
    return color;
}

RowBackground ConflictPalette::suggestedTint() {
    static const RowBackground color = tint(signal("SignalGreen", false), signal("SignalGreen", true));
    return color;
}

// Unlike the row tints, the two action colours skip tint() and keep the alpha the resource gives
// them.
RowBackground ConflictPalette::addAction() {
    static const RowBackground color{signal("SignalGreen", false), signal("SignalGreen", true)};
    return color;
}

RowBackground ConflictPalette::removeAction() {
    static const RowBackground color{signal("SignalRed", false), signal("SignalRed", true)};
    return color;
}

std::optional<RowBackground> ConflictPalette::color(std::optional<ConflictRowTint> tint) {
    if (!tint) return std::nullopt;
    switch (*tint) {
    case ConflictRowTint::ours: return oursTint();
    case ConflictRowTint::theirs: return theirsTint();
    case ConflictRowTint::unresolved: return unresolvedTint();
    case ConflictRowTint::suggested: return suggestedTint();
    }
    // Reached only by a value that matches no case; such a row is treated as one without a tint.
    return std::nullopt;
}

}  // namespace nemora
