/*
 * Checks the named colours and how they follow light and dark appearance. A lookup by name takes
 * the appearance as a flag, while the accent and the mapping of literal colours work it out from
 * the palette's window colour, so the tests set that role alone to near black or near white.
 */
#include "DesignSystem/ColorResource.h"

#include <gtest/gtest.h>

namespace color_resource_tests {

using nemora::ColorResource;

TEST(ColorResourceTest, EachNamedColourHasALightAndADarkValue) {
    // A name that lacks one of its values, or has the same value for both appearances, fails here
    // under its own trace.
    for (const char* name : {"AccentColor", "Banner", "Conflict", "SignalRed", "SignalGreen", "SignalBlue",
                             "SignalOrange", "SignalPurple", "SignalDanger"}) {
        SCOPED_TRACE(name);
        const QColor light = ColorResource::named(QString::fromLatin1(name), false);
        const QColor dark = ColorResource::named(QString::fromLatin1(name), true);
        EXPECT_TRUE(light.isValid());
        EXPECT_TRUE(dark.isValid());
        EXPECT_NE(light, dark);
    }
    QPalette darkPalette;
    darkPalette.setColor(QPalette::Window, QColor(30, 30, 30));
    EXPECT_EQ(ColorResource::accent(darkPalette), ColorResource::named(QStringLiteral("AccentColor"), true));
    QPalette lightPalette;
    lightPalette.setColor(QPalette::Window, QColor(236, 236, 236));
    // The light accent is the stored accent colour's default.
    EXPECT_EQ(ColorResource::accent(lightPalette), QColor(0x7B, 0x96, 0xE8));
}

// The literal signal colours of buttons and icons take their dark values
// under a dark palette, alpha kept; other colours and light palettes pass.
TEST(ColorResourceTest, SignalColoursFollowTheAppearance) {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QPalette light;
    light.setColor(QPalette::Window, QColor(236, 236, 236));
    const QColor red(255, 59, 48);
    EXPECT_EQ(ColorResource::forPalette(red, dark), QColor(0xFF, 0x45, 0x3A));
    EXPECT_EQ(ColorResource::forPalette(red, light), red);
    // The same red at 30 percent must still be recognised, so matching cannot depend on alpha.
    QColor faint = red;
    faint.setAlphaF(0.3f);
    // The tolerance allows for rounding when alpha is stored as an integer.
    EXPECT_NEAR(ColorResource::forPalette(faint, dark).alphaF(), 0.3, 0.01);
    // rgb() leaves the alpha out, so this compares the colour alone.
    EXPECT_EQ(ColorResource::forPalette(faint, dark).rgb(), QColor(0xFF, 0x45, 0x3A).rgb());
    EXPECT_EQ(ColorResource::forPalette(QColor(0xE5, 0x48, 0x4D), dark), QColor(0xF2, 0x55, 0x5A));
    // A colour outside the known set comes back unchanged, and an invalid one stays invalid
    // instead of turning into black.
    EXPECT_EQ(ColorResource::forPalette(QColor(1, 2, 3), dark), QColor(1, 2, 3));
    EXPECT_FALSE(ColorResource::forPalette(QColor(), dark).isValid());
}

}  // namespace color_resource_tests
