/*
 * Checks that bundleText decodes a resource as UTF-8, umlauts included, and returns nullopt
 * instead of an empty string when it cannot deliver text.
 */
#include "Core/Utilities/BundleExtensions.h"

#include <gtest/gtest.h>

namespace bundle_extensions_tests {

using namespace nemora;

TEST(BundleExtensionsTest, ReadsMarkdownResourcesAsUtf8) {
    EXPECT_EQ(bundleText("TestInstructions"), QStringLiteral("Write a short message.\nÜmlauts stay.\n"));
    EXPECT_EQ(bundleText("NoSuchInstructions"), std::nullopt);
    EXPECT_EQ(bundleText("NotUtf8"), std::nullopt);
}

}  // namespace bundle_extensions_tests
