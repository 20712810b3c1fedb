/*
 * Checks how raw values in a UserDefaults file become usable settings and how assigned values go
 * back into it. The tests write through UserDefaults, behind the back of AppSettings, to see what
 * the getters make of out-of-range or mistyped data, then use the setters and look at what was
 * stored. Accent colours follow the same path through AccentColorValue, which turns text into six
 * hex digits or the default colour, and the presets are matched on that result. Each test works on
 * a file in its own temporary directory, so nothing carries over between them.
 */
#include "Core/Services/Settings/AppSettings.h"

#include "Core/Services/Settings/AccentColorValue.h"
#include "Core/Services/UserDefaults.h"
#include "Features/Settings/AccentColorPreset.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace app_settings_tests {

using namespace nemora;

namespace {

// The settings are built on the defaults and the defaults on a path in the directory, so the
// members are declared in that order and torn down in reverse.
class AppSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir scratch;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppSettings> settings;

    // A new directory holds no defaults file yet, so every test begins with nothing stored.
    void SetUp() override {
        defaults = std::make_unique<UserDefaults>(scratch.filePath("defaults.json"));
        settings = std::make_unique<AppSettings>(*defaults);
    }
};

}  // namespace

TEST_F(AppSettingsTest, FreshDefaults) {
    EXPECT_EQ(settings->commitMessageVerbosity(), 2);
    EXPECT_EQ(settings->autoFetchInterval(), 5);
    EXPECT_EQ(settings->commitLimit(), 500);
    EXPECT_TRUE(settings->showShortcutHints());
    EXPECT_TRUE(settings->showButtonTitles());
    EXPECT_TRUE(settings->showAuthorAvatars());
    EXPECT_EQ(settings->appearance(), AppearanceSetting::system);
    EXPECT_EQ(settings->accentColorHex(), QStringLiteral("7B96E8"));
    EXPECT_FALSE(settings->reduceGlass());
    // No editor is the absence of a value, not an empty URL.
    EXPECT_EQ(settings->externalEditorURL(), std::nullopt);
    EXPECT_FALSE(settings->isSplitView());
}

TEST_F(AppSettingsTest, NumbersAreClampedOnReadAndWrite) {
    // The member pointers let one loop drive three settings. storedRaw is written directly and
    // must read as reads; assigned goes through the setter and must be stored as stores.
    struct Case {
        const char* key;
        int (AppSettings::*get)() const;
        void (AppSettings::*set)(int);
        int storedRaw, reads;
        int assigned, stores;
    };
    // The rows give the ranges: commit limit 500 to 2000, fetch interval 0 to 60, verbosity 1 to
    // 3. In the first row a stored 100 reads as 500 and an assigned 5000 is stored as 2000. An
    // interval of 30 or 0 lies within its range and passes unchanged.
    const Case cases[] = {
        {AppSettings::commitLimitKey, &AppSettings::commitLimit, &AppSettings::setCommitLimit, 100, 500, 5000, 2000},
        {AppSettings::commitLimitKey, &AppSettings::commitLimit, &AppSettings::setCommitLimit, 5000, 2000, 250, 500},
        {AppSettings::autoFetchIntervalKey, &AppSettings::autoFetchInterval, &AppSettings::setAutoFetchInterval, -3, 0,
         90, 60},
        {AppSettings::autoFetchIntervalKey, &AppSettings::autoFetchInterval, &AppSettings::setAutoFetchInterval, 30, 30,
         0, 0},
        {AppSettings::commitMessageVerbosityKey, &AppSettings::commitMessageVerbosity,
         &AppSettings::setCommitMessageVerbosity, 9, 3, 0, 1},
        {AppSettings::commitMessageVerbosityKey, &AppSettings::commitMessageVerbosity,
         &AppSettings::setCommitMessageVerbosity, -1, 1, 7, 3},
    };
    for (const auto& test : cases) {
        const QString key = QString::fromLatin1(test.key);
        // Writing through the defaults skips the setter and its clamp, as a file edited by hand
        // would.
        defaults->setInteger(key, test.storedRaw);
        // unique_ptr has no ->* operator, so the call through the member pointer needs the raw
        // pointer.
        EXPECT_EQ((settings.get()->*test.get)(), test.reads) << test.key << " stored " << test.storedRaw;
        EXPECT_EQ(defaults->integer(key), test.storedRaw) << "a read never rewrites";
        (settings.get()->*test.set)(test.assigned);
        EXPECT_EQ(defaults->integer(key), test.stores) << test.key << " assigned " << test.assigned;
    }
}

TEST_F(AppSettingsTest, MistypedValuesReadAsDefaults) {
    // As a number 1500 would be in range, so reading 500 shows that the text is not converted but
    // ignored.
    defaults->setObject(AppSettings::commitLimitKey, QStringLiteral("1500"));
    EXPECT_EQ(settings->commitLimit(), 500);
    // The text "false" is not a boolean either, so the default of true wins; the real false stored
    // next is honoured.
    defaults->setObject(AppSettings::showShortcutHintsKey, QStringLiteral("false"));
    EXPECT_TRUE(settings->showShortcutHints());
    defaults->setObject(AppSettings::showButtonTitlesKey, false);
    EXPECT_FALSE(settings->showButtonTitles());
    // Appearance names match exactly: a capital letter, an unknown word and an empty text all mean
    // system.
    for (const char* text : {"Dark", "auto", ""}) {
        defaults->setString(AppSettings::appearanceKey, text);
        EXPECT_EQ(settings->appearance(), AppearanceSetting::system) << text;
    }
    defaults->setString(AppSettings::accentColorKey, "damaged");
    EXPECT_EQ(settings->accentColorHex(), QStringLiteral("7B96E8"));

    // The file keeps value types across a restart.
    settings->setCommitLimit(1200);
    settings->setReduceGlass(true);
    settings->setAppearance(AppearanceSetting::dark);
    // A second store opens the same file while the first is still alive, so the three values must
    // already be on disk without waiting for the first to be destroyed.
    UserDefaults reopened(defaults->filePath());
    AppSettings again(reopened);
    EXPECT_EQ(again.commitLimit(), 1200);
    EXPECT_TRUE(again.reduceGlass());
    EXPECT_EQ(again.appearance(), AppearanceSetting::dark);
    EXPECT_EQ(reopened.string(AppSettings::appearanceKey), QStringLiteral("dark"));
}

TEST_F(AppSettingsTest, ExternalEditorAndNotifications) {
    QSignalSpy splitChanges(settings.get(), &AppSettings::isSplitViewChanged);
    // Split view is false from the start, so neither assignment changes the value, and both still
    // notify.
    settings->setIsSplitView(false);
    settings->setIsSplitView(false);
    EXPECT_EQ(splitChanges.count(), 2);  // every assignment notifies

    // The space in the path shows the stored form: a plain local path, not a URL with %20 in it.
    const QUrl editor = QUrl::fromLocalFile("/usr/bin/editor app");
    settings->setExternalEditorURL(editor);
    EXPECT_EQ(defaults->string(AppSettings::externalEditorKey), QStringLiteral("/usr/bin/editor app"));
    EXPECT_EQ(settings->externalEditorURL(), editor);
    settings->setExternalEditorURL(std::nullopt);
    // Clearing removes the key instead of storing an empty text under it.
    EXPECT_FALSE(defaults->contains(AppSettings::externalEditorKey));
    EXPECT_EQ(settings->externalEditorURL(), std::nullopt);
}

TEST(AccentColorTest, Normalisation) {
    // Outer whitespace is dropped, every # goes wherever it stands, letters become upper case, and
    // exactly six hex digits must remain; otherwise the result is the default 7B96E8. So
    // "##ff#9f1b" loses three signs and gives FF9F1B, while "12345" has five digits and
    // "#12345678" eight, and both fall back.
    const std::pair<QString, QString> cases[] = {
        {" #7b96e8 ", "7B96E8"},
        {"069ac0", "069AC0"},
        {"##ff#9f1b", "FF9F1B"},
        // Six characters with a sign are not six digits.
        {"+12345", "7B96E8"},
        {"-00000", "7B96E8"},
        {"+ABCDE", "7B96E8"},
        {"-00001", "7B96E8"},
        {"12345", "7B96E8"},
        {"GGGGGG", "7B96E8"},
        {"#12345678", "7B96E8"},
        {"# 7B96E8", "7B96E8"},
        {"", "7B96E8"},
        {"\n abcdef\t", "ABCDEF"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(AccentColorValue::normalize(input), expected) << input.toStdString();
}

TEST(AccentColorTest, ColoursAndPresets) {
    // The pairs are read as red, green and blue: 06 is 6, 9a is 154 and c0 is 192.
    EXPECT_EQ(AccentColorValue::color("069ac0"), QColor(6, 154, 192));
    EXPECT_EQ(AccentColorValue::color("069ac0").alpha(), 255);
    EXPECT_EQ(AccentColorValue::color("nonsense"), QColor(0x7B, 0x96, 0xE8));

    EXPECT_EQ(matchingAccentColorPreset("#FF9F1B"), AccentColorPreset::tangerine);
    EXPECT_EQ(matchingAccentColorPreset("7b96e8"), AccentColorPreset::nemora);
    EXPECT_EQ(matchingAccentColorPreset("123456"), std::nullopt);
    // Text that is no colour normalizes to the default, which is the colour of the nemora preset,
    // so it matches that one. The valid 123456 above stays as it is and matches none.
    EXPECT_EQ(matchingAccentColorPreset("GGGGGG"), AccentColorPreset::nemora);

    EXPECT_EQ(accentColorPresetFromRawValue("strawberry"), AccentColorPreset::strawberry);
    EXPECT_EQ(accentColorPresetFromRawValue("Strawberry"), std::nullopt);
    // title returns a dotted text key here, not the words themselves.
    EXPECT_EQ(title(AccentColorPreset::nemora), QStringLiteral("welcome.repoPicker.appName"));
    EXPECT_EQ(color(AccentColorPreset::lime), QColor(0x02, 0xAC, 0x3F));
    EXPECT_EQ(allAccentColorPresets().size(), 6);

    EXPECT_EQ(appearanceSettingFromRawValue("dark"), AppearanceSetting::dark);
    EXPECT_EQ(appearanceSettingFromRawValue("Dark"), std::nullopt);
    EXPECT_EQ(title(AppearanceSetting::light), QStringLiteral("settings.appearance.optionLight"));

    // This test has no fixture, so it builds its own store to check that the setter normalizes
    // before it writes.
    QTemporaryDir scratch;
    UserDefaults defaults(scratch.filePath("d.json"));
    AppSettings settings(defaults);
    settings.setAccentColorHex(" #7b96e8 ");
    EXPECT_EQ(defaults.string(AppSettings::accentColorKey), QStringLiteral("7B96E8"));
    settings.setAccentColorHex("#12345678");
    EXPECT_EQ(defaults.string(AppSettings::accentColorKey), QStringLiteral("7B96E8"));
    settings.setAccentColorHex("bf005d");
    EXPECT_EQ(settings.accentColor(), QColor(0xBF, 0x00, 0x5D));
}

}  // namespace app_settings_tests
