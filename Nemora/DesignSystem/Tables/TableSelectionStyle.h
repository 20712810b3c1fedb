#pragma once

#include <QColor>
#include <QPalette>

namespace nemora {

// Selections in every item view of the process in the user's accent colour,
// through the application palette's Highlight: the accent at 40 % over the
// base colour in an active window, the tertiary label colour over it in an
// inactive one. Text on a selection keeps its normal colour, since the fill is
// light.
class TableSelectionStyle {
public:
    // Starts with the application's default accent until the stored one is applied.
    static QColor accentColor();

    // Called once at start-up, before any window exists.
    static void applyAccentSelection(const QColor& color);
    // Called when the user picks another accent: every item view repaints
    // with the new colour; no model is touched.
    static void updateAccentSelection(const QColor& color);

    // The selection fill of an inactive window: the window text at 26 %.
    static QColor tertiaryLabelColor(const QPalette& palette);

private:
    static void setPalette(const QColor& color);
};

}  // namespace nemora
