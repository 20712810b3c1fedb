#include "Features/Conflict/View/ConflictPalette.h"

namespace nemora {

namespace {

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The system colours in their light and dark forms; tints at 20 %.
RowBackground tint(QColor light, QColor dark) {
    return {withAlpha(light, 0.2), withAlpha(dark, 0.2)};
}

}  // namespace

RowBackground ConflictPalette::oursTint() {
    static const RowBackground color = tint(QColor(0, 122, 255), QColor(10, 132, 255));
    return color;
}

RowBackground ConflictPalette::theirsTint() {
    static const RowBackground color = tint(QColor(255, 204, 0), QColor(255, 214, 10));
    return color;
}

RowBackground ConflictPalette::unresolvedTint() {
    static const RowBackground color = tint(QColor(175, 82, 222), QColor(191, 90, 242));
    return color;
}

RowBackground ConflictPalette::suggestedTint() {
    static const RowBackground color = tint(QColor(52, 199, 89), QColor(48, 209, 88));
    return color;
}

RowBackground ConflictPalette::addAction() {
    static const RowBackground color{QColor(52, 199, 89), QColor(48, 209, 88)};
    return color;
}

RowBackground ConflictPalette::removeAction() {
    static const RowBackground color{QColor(255, 59, 48), QColor(255, 69, 58)};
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
    return std::nullopt;
}

}  // namespace nemora
