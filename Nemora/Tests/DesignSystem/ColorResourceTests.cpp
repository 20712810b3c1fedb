#include "DesignSystem/ColorResource.h"

#include <gtest/gtest.h>

// Named apart so that the unity build can join it with other tests.
namespace color_resource_tests {

using nemora::ColorResource;

TEST(ColorResourceTest, EachNamedColourHasALightAndADarkValue) {
    for (const char* name : {"AccentColor", "Banner", "Conflict"}) {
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

}  // namespace color_resource_tests
