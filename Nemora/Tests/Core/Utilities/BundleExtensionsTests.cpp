#include "Core/Utilities/BundleExtensions.h"

#include <gtest/gtest.h>

// Named apart so that the unity build can join it with other tests.
namespace bundle_extensions_tests {

using namespace nemora;

TEST(BundleExtensionsTest, ReadsMarkdownResourcesAsUtf8) {
    EXPECT_EQ(bundleText("TestInstructions"), QStringLiteral("Write a short message.\nÜmlauts stay.\n"));
    EXPECT_EQ(bundleText("NoSuchInstructions"), std::nullopt);
    EXPECT_EQ(bundleText("NotUtf8"), std::nullopt);
}

}  // namespace bundle_extensions_tests
