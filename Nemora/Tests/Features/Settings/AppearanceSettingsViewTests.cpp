// The Appearance pane: a theme applied at once and reported once, the
// accent swatches against the stored colour, and the hints switch resting
// while button titles are off.
#include "Features/Settings/AppearanceSettingsView.h"

#include "App/Shell/AppearanceController.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "DesignSystem/Tables/TableSelectionStyle.h"
#include "Features/Settings/AccentColorPicker.h"
#include "Features/Settings/AppearanceCard.h"
#include "Support/WindowClick.h"
#include "Support/RecordingAnalyticsReporter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTemporaryDir>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

namespace appearance_settings_view_tests {

using namespace nemora;
using nemora::testing::clickThroughWindow;
using nemora::testing::RecordingAnalyticsReporter;

namespace {

// A press on the switch's box, where the user presses it: a check box takes
// clicks on its box and label only, not on the rest of its row.
::testing::AssertionResult pressSwitch(QCheckBox* box) {
    // A missing switch turns into a failed assertion with a message instead of a null dereference.
    if (!box) return ::testing::AssertionFailure() << "no switch";
    QStyleOptionButton option;
    // initFrom takes over the general widget state, such as size, direction and enabled state, but
    // not the label of a check box, so the text is added by hand.
    option.initFrom(box);
    option.text = box->text();
    // The position of the box depends on the style in use, so the style is asked for it and no
    // offset is written down.
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    return clickThroughWindow(box, indicator.center());
}

// Each member is built from the ones above it: the path from the directory, the defaults from the
// path, the settings from the defaults. The view is made last, in the constructor body, once
// everything it uses exists.
struct AppearanceWorld {
    QTemporaryDir scratch;
    UserDefaults defaults{scratch.filePath(QStringLiteral("defaults.json"))};
    AppSettings settings{defaults};
    RecordingAnalyticsReporter analytics;
    AppearanceController applier{false};
    std::unique_ptr<AppearanceSettingsView> view;

    AppearanceWorld() {
        // The pane does not touch the palette itself: it hands the chosen option to this callback,
        // which passes it to the controller. The callback captures this, so the world must stay at
        // its address while the view lives.
        view = std::make_unique<AppearanceSettingsView>(settings, analytics,
                                                        [this](AppearanceSetting option) { applier.apply(option); });
        view->show();
    }
    // The view goes first, so nothing can call back into the controller any more. Then the system
    // theme is put back, because the palette belongs to the whole application and a dark one would
    // leak into later tests.
    ~AppearanceWorld() {
        view.reset();
        applier.apply(AppearanceSetting::system);
    }
};

}  // namespace

TEST(AppearanceSettingsViewTest, TheDarkCardAppliesADarkPaletteAtOnceAndReportsOnce) {
    AppearanceWorld w;
    // Nothing is stored yet, so the pane opens on the default, system.
    EXPECT_TRUE(w.view->card(AppearanceSetting::system)->isSelected());

    QTest::mouseClick(w.view->card(AppearanceSetting::dark), Qt::LeftButton);
    EXPECT_EQ(w.settings.appearance(), AppearanceSetting::dark);
    EXPECT_TRUE(w.applier.isDark());
    // Lightness runs from 0 to 255. Reading it from the application palette shows that the theme
    // was really applied and not just recorded in the settings.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);
    EXPECT_TRUE(w.view->card(AppearanceSetting::dark)->isSelected());
    EXPECT_FALSE(w.view->card(AppearanceSetting::system)->isSelected());
    const auto reported = w.analytics.last(QStringLiteral("appearance_changed"));
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->properties.value(QStringLiteral("value"))->primitiveValue(), QVariant(QStringLiteral("dark")));

    QTest::mouseClick(w.view->card(AppearanceSetting::dark), Qt::LeftButton);
    // The second press is on the card already selected and changes nothing, so the count stays at
    // one.
    EXPECT_EQ(w.analytics.count(QStringLiteral("appearance_changed")), 1);
}

TEST(AppearanceSettingsViewTest, SwatchesFollowTheStoredColourAndHover) {
    AppearanceWorld w;
    // The world's own pane was built before the colour is written, so it is dropped and a new one
    // made afterwards.
    w.view.reset();
    // Written by other code, then seen when the pane is made.
    w.defaults.setString(QString::fromLatin1(AppSettings::accentColorKey), QStringLiteral("#069ac0"));
    // No theme card is pressed in this test, so the theme callback can stay empty.
    AppearanceSettingsView view(w.settings, w.analytics, {});
    AccentColorPicker* picker = view.findChild<AccentColorPicker*>(QStringLiteral("accentPicker"));
    const QLabel* name = picker->findChild<QLabel*>(QStringLiteral("accentColorName"));
    ASSERT_TRUE(name);
    // The stored text has a # and lower-case letters and still finds its preset, so it is
    // normalized before the comparison.
    EXPECT_EQ(picker->selectedPreset(), AccentColorPreset::blueberry);
    EXPECT_EQ(name->text(), QStringLiteral("Blueberry"));

    // Hovering only lends its name to the label. When it ends, the label goes back to the selected
    // preset, which has not changed in between.
    picker->setHoveredPreset(AccentColorPreset::lime);
    EXPECT_EQ(name->text(), QStringLiteral("Lime"));
    picker->setHoveredPreset(std::nullopt);
    EXPECT_EQ(name->text(), QStringLiteral("Blueberry"));

    // Pressing the selected swatch stores the same colour: nothing to report.
    QTest::mouseClick(picker->swatch(AccentColorPreset::blueberry), Qt::LeftButton);
    EXPECT_EQ(w.analytics.count(QStringLiteral("accent_color_changed")), 0);

    QTest::mouseClick(picker->swatch(AccentColorPreset::grape), Qt::LeftButton);
    EXPECT_EQ(picker->selectedPreset(), AccentColorPreset::grape);
    const auto reported = w.analytics.last(QStringLiteral("accent_color_changed"));
    ASSERT_TRUE(reported);
    // The colour is reported as upper-case hex digits, not by the name of the preset.
    EXPECT_EQ(reported->properties.value(QStringLiteral("value"))->primitiveValue(),
              QVariant(hex(AccentColorPreset::grape).toUpper()));
    // The selection colour of the tables is shared state outside this pane, and it follows the
    // same press.
    EXPECT_EQ(TableSelectionStyle::accentColor(), color(AccentColorPreset::grape));

    // A colour of no preset marks none and names none.
    w.settings.setAccentColorHex(QStringLiteral("123456"));
    // The colour was set on the settings, not through the picker, so the picker has to follow
    // their change notification.
    EXPECT_EQ(picker->selectedPreset(), std::nullopt);
    EXPECT_EQ(name->text(), QString());
}

TEST(AppearanceSettingsViewTest, TheHintsSwitchRestsWhileButtonTitlesAreOff) {
    AppearanceWorld w;
    // The switches are pressed where the user presses them, in the shown pane.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.view.get()));
    QCheckBox* hints = w.view->findChild<QCheckBox*>(QStringLiteral("shortcutHintsSwitch"));
    // The cast relies on the pane having put an opacity effect on the switch; without one this
    // would dereference null.
    auto opacity = [hints] { return static_cast<QGraphicsOpacityEffect*>(hints->graphicsEffect())->opacity(); };
    EXPECT_TRUE(hints->isEnabled());
    EXPECT_DOUBLE_EQ(opacity(), 1.0);

    // Button titles are on by default, so the first press turns them off and the second one below
    // turns them on again.
    ASSERT_TRUE(pressSwitch(w.view->findChild<QCheckBox*>(QStringLiteral("buttonTitlesSwitch"))));
    EXPECT_FALSE(w.settings.showButtonTitles());
    EXPECT_FALSE(hints->isEnabled());
    EXPECT_DOUBLE_EQ(opacity(), 0.5);
    // Only the switch rests: the stored hints setting and its check mark stay on, so the user's
    // choice is back as soon as titles return.
    EXPECT_TRUE(w.settings.showShortcutHints());
    EXPECT_TRUE(hints->isChecked());

    ASSERT_TRUE(pressSwitch(w.view->findChild<QCheckBox*>(QStringLiteral("buttonTitlesSwitch"))));
    EXPECT_TRUE(hints->isEnabled());
    EXPECT_EQ(w.analytics.count(QStringLiteral("show_button_titles_changed")), 2);
    // Disabling and enabling the hints switch is no change of its setting, so it reports nothing,
    // while the two presses on the titles switch report twice.
    EXPECT_EQ(w.analytics.count(QStringLiteral("show_shortcut_hints_changed")), 0);

    // Each switch writes its own setting and reports once.
    ASSERT_TRUE(pressSwitch(w.view->findChild<QCheckBox*>(QStringLiteral("reduceGlassSwitch"))));
    ASSERT_TRUE(pressSwitch(w.view->findChild<QCheckBox*>(QStringLiteral("avatarsSwitch"))));
    // The two settings start from opposite defaults, so one press turns reduced glass on and the
    // other turns avatars off.
    EXPECT_TRUE(w.settings.reduceGlass());
    EXPECT_FALSE(w.settings.showAuthorAvatars());
    EXPECT_EQ(w.analytics.count(QStringLiteral("reduce_glass_changed")), 1);
    EXPECT_EQ(w.analytics.count(QStringLiteral("show_author_avatars_changed")), 1);
}

}  // namespace appearance_settings_view_tests
