/*
 * Picks a row's light or dark colour by the lightness of the palette's window colour.
 */
#include "DesignSystem/Tables/RowBackground.h"

namespace nemora {

QColor RowBackground::resolved(const QPalette& palette) const {
    return isDark(palette) ? dark : light;
}

bool RowBackground::isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

}  // namespace nemora
