/*
 * Runs a table of bundle info objects through BuildInfo and NemoraApp::appName and checks which
 * text wins. The number 3 as display name falls to the plain name, while an empty display name or
 * an empty object ends at "Nemora".
 */
#include "App/Shell/NemoraApp.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace nemora_app_tests {

using nemora::BuildInfo;
using nemora::NemoraApp;

TEST(NemoraAppTest, NameComesFromTheDisplayNameThenTheNameThenTheLiteral) {
    const struct {
        QJsonObject info;
        const char* name;
    } cases[] = {
        {{{"BundleDisplayName", "Nemora Beta"}, {"BundleName", "NemoraB"}}, "Nemora Beta"},
        {{{"BundleName", "NemoraB"}}, "NemoraB"},
        {{{"BundleDisplayName", 3}, {"BundleName", "NemoraB"}}, "NemoraB"},  // not a text
        {{{"BundleDisplayName", ""}}, "Nemora"},
        {{}, "Nemora"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(NemoraApp::appName(BuildInfo(testCase.info)), QString::fromUtf8(testCase.name)) << testCase.name;
    }
}

}  // namespace nemora_app_tests
