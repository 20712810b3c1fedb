/*
 * Turns the colour roles of a diff into concrete colours for the palette in use. The palette
 * settles two things: whether the light or dark variant of a named colour is taken, and which text
 * colour plain labels have. Row backgrounds and highlights are the accent colours made
 * translucent.
 */
#include "Features/Diff/DiffColors.h"

#include "DesignSystem/ColorResource.h"
#include "DesignSystem/Tables/RowBackground.h"

namespace nemora {

namespace {

// Takes the colour by value, so the caller's colour keeps its own opacity.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QColor green(bool dark) { return ColorResource::named(QStringLiteral("SignalGreen"), dark); }
QColor red(bool dark) { return ColorResource::named(QStringLiteral("SignalRed"), dark); }

}  // namespace

QColor resolveDiffColor(DiffColorRole role, const QPalette& palette) {
    const bool dark = RowBackground::isDark(palette);
    const QColor label = palette.color(QPalette::WindowText);
    switch (role) {
    case DiffColorRole::clear: return QColor(Qt::transparent);
    case DiffColorRole::label: return label;
    case DiffColorRole::addedAccent: return green(dark);
    case DiffColorRole::removedAccent: return red(dark);
    // Rows use 12 percent opacity and highlights 25 percent, so a highlighted part stands out
    // against its own row.
    case DiffColorRole::addedRow: return withAlpha(green(dark), 0.12);
    case DiffColorRole::removedRow: return withAlpha(red(dark), 0.12);
    case DiffColorRole::addedText: return ColorResource::named(QStringLiteral("DiffAddedText"), dark);
    case DiffColorRole::removedText:
        return ColorResource::named(QStringLiteral("DiffRemovedText"), dark);
    case DiffColorRole::addedHighlight: return withAlpha(green(dark), 0.25);
    case DiffColorRole::removedHighlight: return withAlpha(red(dark), 0.25);
    case DiffColorRole::labelHighlight: return withAlpha(label, 0.25);
    }
    // Reached only by a value outside the listed roles, which is then drawn as plain text.
    return label;
}

}  // namespace nemora
