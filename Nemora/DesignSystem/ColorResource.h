#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QString>

namespace nemora {

// The application's named colours, each with a light and a dark value in
// the bundled colour table (read once, on first use). The value follows the
// palette: the dark one when its window colour is dark.
class ColorResource {
public:
    static constexpr auto resource = ":/nemora/Colors.json";

    // "AccentColor": the default accent.
    static QColor accent(const QPalette& palette = QGuiApplication::palette());
    // "Banner": the stripes of the working-tree banner, over yellow.
    static QColor banner(const QPalette& palette = QGuiApplication::palette());
    // "Conflict": the stripes of the conflict banner, over red.
    static QColor conflict(const QPalette& palette = QGuiApplication::palette());

    // The colour `name` of the table; invalid when the table lacks it.
    static QColor named(const QString& name, bool dark);
    static bool isDark(const QPalette& palette);
    // A signal colour (red, green, blue, orange, purple, danger) given by its
    // light value, as `palette` shows it: its dark value under a dark
    // palette, keeping the given alpha. Any other colour comes back as is.
    static QColor forPalette(const QColor& color, const QPalette& palette);
};

}  // namespace nemora
