#include "Features/Diff/DiffColors.h"

#include "DesignSystem/Tables/RowBackground.h"

namespace nemora {

namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QColor green(bool dark) { return dark ? QColor(48, 209, 88) : QColor(52, 199, 89); }
QColor red(bool dark) { return dark ? QColor(255, 69, 58) : QColor(255, 59, 48); }

}  // namespace

QColor resolveDiffColor(DiffColorRole role, const QPalette& palette) {
    const bool dark = RowBackground::isDark(palette);
    const QColor label = palette.color(QPalette::WindowText);
    switch (role) {
    case DiffColorRole::clear: return QColor(Qt::transparent);
    case DiffColorRole::label: return label;
    case DiffColorRole::addedAccent: return green(dark);
    case DiffColorRole::removedAccent: return red(dark);
    case DiffColorRole::addedRow: return withAlpha(green(dark), 0.12);
    case DiffColorRole::removedRow: return withAlpha(red(dark), 0.12);
    case DiffColorRole::addedText: return dark ? QColor::fromRgbF(0.75f, 1.0f, 0.8f) : QColor::fromRgbF(0, 0.32f, 0.07f);
    case DiffColorRole::removedText:
        return dark ? QColor::fromRgbF(1.0f, 0.75f, 0.75f) : QColor::fromRgbF(0.42f, 0.04f, 0.04f);
    case DiffColorRole::addedHighlight: return withAlpha(green(dark), 0.25);
    case DiffColorRole::removedHighlight: return withAlpha(red(dark), 0.25);
    case DiffColorRole::labelHighlight: return withAlpha(label, 0.25);
    }
    return label;
}

}  // namespace nemora
