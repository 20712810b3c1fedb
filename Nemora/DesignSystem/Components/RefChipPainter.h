#pragma once

#include <kelvane/Models/GitRef.h>

#include <QColor>
#include <QMargins>
#include <QPalette>
#include <QSize>
#include <QStringList>

class QPainter;

namespace nemora {

// Paints the chip of a branch, remote branch or tag into a rectangle, so
// list delegates draw thousands of them without a widget each. Holds no
// state: everything comes in a Chip.
class RefChipPainter {
public:
    enum class Style { regular, checkedOut, deleted };
    enum class BackgroundStyle { glass, solid };

    struct Chip {
        kelvane::GitRef ref;
        bool isSynced = false;
        Style style = Style::regular;
        bool isLoading = false;
        BackgroundStyle backgroundStyle = BackgroundStyle::glass;
        QColor accentColor;
        bool isDark = false;
        // Turn of the spinner, in degrees, while loading.
        qreal spinnerRotation = 0;
        // Off where a live spinner widget sits over the mark.
        bool paintsLeadingMark = true;
    };

    static constexpr int markWidth = 12;
    static constexpr int markSpacing = 8;
    static constexpr int iconSpacing = 6;
    static constexpr int iconSide = 12;
    // How far below the chip the solid style's shadow falls.
    static constexpr int shadowOffset = 2;

    // Symbol names of the icons after the name: where the ref lives.
    static QStringList presenceIcons(kelvane::RefType type, bool isSynced);
    static QMargins padding(Style style);
    static QColor foreground(Style style);
    static QColor tint(Style style, const QColor& accentColor, bool isDark);
    // Whether the leading mark is the spinner, the checkmark or empty.
    static QString leadingSymbol(const Chip& chip);
    static QString text(const Chip& chip);
    // The chip's font: the subheadline size, monospaced.
    static QFont font(const QFont& base);

    static QSize sizeHint(const Chip& chip, const QFont& base);
    // The capsule alone, painted afresh; paint() draws the same from a cache.
    static void paintBackground(QPainter& painter, const QRect& rect, const Chip& chip, const QPalette& palette,
                                bool reduceGlass = false);
    static void paint(QPainter& painter, const QRect& rect, const Chip& chip, const QPalette& palette,
                      bool reduceGlass = false);
};

}  // namespace nemora
