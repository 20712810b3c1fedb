/*
 * Takes the listed symbol names and checks that each resolves to a drawing bundled with the
 * program, then that a pixmap comes out in the colour asked for. The first test moves each name
 * through three stages: the bundled lookup, the icon, and a black rendering whose pixels are
 * scanned for alpha. The last stage matters because an icon can be non-null and still paint
 * nothing. The second test reads back one pixel from the middle of a filled circle.
 */
#include "DesignSystem/Components/SystemSymbol.h"

#include <QImage>

#include <gtest/gtest.h>

namespace system_symbol_tests {

using nemora::SystemSymbol;

// Every name a screen uses; whatever the desktop's theme (or none), each must show.
TEST(SystemSymbolTest, EveryNamedSymbolHasABundledDrawing) {
    for (const char* symbol :
         {"checkmark.circle.fill", "display", "antenna.radiowaves.left.and.right", "tag", "tag.fill",
          "tray.full.fill", "person.fill", "chevron.right", "doc.on.doc", "plus", "minus", "arrow.up",
          "arrow.down", "arrow.clockwise", "trash", "xmark", "exclamationmark.triangle.fill", "questionmark",
          "pencil", "circle.fill", "point.topleft.filled.down.to.point.bottomright.curvepath",
          "point.topleft.down.to.point.bottomright.filled.curvepath", "square.split.2x1", "square.text.square",
          // Change types of file rows come by their theme names.
          "document-new", "document-edit", "edit-delete", "dialog-warning",
          // Buttons, banners, search tokens, image captions and settings tabs.
          "checkmark", "lightbulb", "text.page.fill", "book", "number", "tray.full", "system-log-out", "photo",
          "ruler", "doc", "preferences-system", "user-identity", "preferences-desktop-theme",
          "system-software-update", "sparkles.2", "doc.text.magnifyingglass", "magnifyingglass", "arrow.uturn.left",
          "arrow.uturn.right", "arrow.uturn.backward", "checkmark.circle.fill", "folder", "folder.fill", "plus.rectangle",
          "icloud.and.arrow.down", "icloud.and.arrow.up", "tray.and.arrow.down", "tray.and.arrow.up", "tray.full.fill",
          "cloud", "terminal", "keyboard", "chevron.left", "play.fill", "circle.dotted", "sidebar.right",
          "plus.capsule", "arrow.triangle.2.circlepath", "xmark.bin", "trash.fill", "plus.circle.fill",
          "minus.circle.fill", "arrow.right.circle.fill", "forward.fill", "dot.radiowaves.right",
          "gauge.with.dots.needle.0percent", "gauge.with.dots.needle.50percent", "gauge.with.dots.needle.100percent",
          "avatar-default", "figure.2.arms.open"}) {
        SCOPED_TRACE(symbol);
        EXPECT_TRUE(SystemSymbol::hasBundledIcon(symbol));
        EXPECT_FALSE(SystemSymbol::icon(symbol).isNull());
        // A drawing that renders to nothing means the SVG support is missing.
        const QImage image = SystemSymbol::pixmap(symbol, 16, Qt::black).toImage();
        // Both loops stop at the first pixel with any alpha. A null image has height 0, so the
        // scan never runs, `drawn` stays false and the symbol fails.
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y) {
            for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) > 0;
        }
        EXPECT_TRUE(drawn);
    }
    // The counterpart to the loop: a lookup that said yes to every name would pass all the checks
    // above.
    EXPECT_FALSE(SystemSymbol::hasBundledIcon("no.such.symbol"));
}

TEST(SystemSymbolTest, PixmapsTakeTheColourTheyAreAskedFor) {
    for (const QColor& colour : {QColor(Qt::white), QColor(255, 45, 85), QColor(0x34, 0xC7, 0x59)}) {
        SCOPED_TRACE(colour.name().toStdString());
        const QPixmap pixmap = SystemSymbol::pixmap("circle.fill", 16, colour, 2);
        // The size is compared in device-independent units, so it must stay 16 by 16 whatever
        // pixel ratio the pixmap carries.
        EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(16, 16));
        const QImage image = pixmap.toImage();
        // The centre lies well away from the smoothed rim, so the colour can be compared exactly,
        // alpha included.
        EXPECT_EQ(image.pixelColor(image.rect().center()), colour);
    }
}

}  // namespace system_symbol_tests
