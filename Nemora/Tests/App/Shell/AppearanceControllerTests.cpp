// Light, dark and system, for the whole application.
#include "App/Shell/AppearanceController.h"
#include "DesignSystem/Tables/TableSelectionStyle.h"

#include <QApplication>
#include <QStyle>

#include <gtest/gtest.h>

namespace appearance_controller_tests {

using namespace nemora;
using Scheme = AppearanceController::PortalScheme;

namespace {

// Read from the application at each call, because the shared palette is what the controller
// changes.
QColor window() {
    return QApplication::palette().color(QPalette::Window);
}

// Qt does not tell style names apart by case, so the comparison ignores it too.
bool isFusion() {
    return QApplication::style()->name().compare(QString::fromLatin1(AppearanceController::fusionStyle),
                                                 Qt::CaseInsensitive) == 0;
}

}  // namespace

TEST(AppearanceControllerTest, LightDarkAndSystemFollowTheSettingAndThePortal) {
    // Taken before the controller touches anything; the later checks for system compare with these
    // two values.
    const QString platformStyle = QApplication::style()->name();
    const QColor platformWindow = window();
    AppearanceController appearance(false);

    appearance.apply(AppearanceSetting::dark);
    EXPECT_TRUE(isFusion());
    EXPECT_EQ(window(), AppearanceController::darkPalette().color(QPalette::Window));
    EXPECT_TRUE(appearance.isDark());
    // The selection is mixed over the new base, not left over from the old one.
    const QColor darkHighlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);

    appearance.apply(AppearanceSetting::light);
    EXPECT_TRUE(isFusion());
    EXPECT_EQ(window(), AppearanceController::lightPalette().color(QPalette::Window));
    EXPECT_FALSE(appearance.isDark());
    EXPECT_NE(QApplication::palette().color(QPalette::Active, QPalette::Highlight), darkHighlight);

    // System after dark puts the platform back instead of choosing light.
    appearance.apply(AppearanceSetting::dark);
    appearance.apply(AppearanceSetting::system);
    EXPECT_EQ(QApplication::style()->name(), platformStyle);
    EXPECT_EQ(window(), platformWindow);

    // Under system the portal's word counts; under an explicit choice it does not.
    const struct {
        // An empty portal value stands for a portal that has said nothing, which is kept apart
        // from one that reports no preference. Both leave the platform's look.
        AppearanceSetting setting;
        std::optional<Scheme> portal;
        QColor expected;
    } cases[] = {
        {AppearanceSetting::system, Scheme::dark, AppearanceController::darkPalette().color(QPalette::Window)},
        {AppearanceSetting::system, Scheme::light, platformWindow},
        {AppearanceSetting::system, Scheme::noPreference, platformWindow},
        {AppearanceSetting::system, std::nullopt, platformWindow},
        {AppearanceSetting::light, Scheme::dark, AppearanceController::lightPalette().color(QPalette::Window)},
        {AppearanceSetting::dark, Scheme::light, AppearanceController::darkPalette().color(QPalette::Window)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(rawValue(testCase.setting).toStdString() + " / " +
                     (testCase.portal ? std::to_string(static_cast<int>(*testCase.portal)) : std::string("none")));
        // Clears the word left by the case before, then applies the setting, and lets the portal
        // speak last. The change must therefore take effect when the word arrives: with system and
        // dark, the window goes from the platform's colour to the dark one without another
        // apply().
        appearance.setPortalScheme(std::nullopt);
        appearance.apply(testCase.setting);
        appearance.setPortalScheme(testCase.portal);
        EXPECT_EQ(window(), testCase.expected);
    }

    // Style and palette belong to the whole application, so the test ends with no portal word, the
    // system setting and the accent selection applied again for whatever runs next.
    appearance.setPortalScheme(std::nullopt);
    appearance.apply(AppearanceSetting::system);
    TableSelectionStyle::applyAccentSelection(TableSelectionStyle::accentColor());
}

}  // namespace appearance_controller_tests
