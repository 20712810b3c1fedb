/*
 * Translates between typed preferences and the raw values in the user defaults. Getters repair
 * what they read, because other code can write the same keys, and numeric and colour setters
 * repair what they store. Each setter writes first and emits its signal afterwards, so a slot that
 * reads the setting back gets the new value.
 */
#include "Core/Services/Settings/AppSettings.h"

#include "Core/Services/Settings/AccentColorValue.h"
#include "Core/Services/UserDefaults.h"

#include <algorithm>

namespace nemora {

namespace {

QString keyOf(const char* key) {
    return QString::fromLatin1(key);
}

}  // namespace

// Only a reference is kept, so the defaults must outlive this object.
AppSettings::AppSettings(UserDefaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {}

AppSettings::AppSettings(QObject* parent) : AppSettings(UserDefaults::standard(), parent) {}

int AppSettings::clampedInteger(const char* key, int defaultValue, int minimum, int maximum) const {
    // Clamping happens in 64 bits, before the narrowing to int. With the range 0 to 60, a stored
    // 4294967301 becomes 60; narrowed first, it would wrap to 5.
    const qint64 stored = defaults_.integer(keyOf(key)).value_or(defaultValue);
    return static_cast<int>(std::clamp<qint64>(stored, minimum, maximum));
}

// For settings that are on until the user turns them off: a missing value reads as true, a stored
// false stays false.
bool AppSettings::booleanDefaultingToTrue(const char* key) const {
    return defaults_.boolean(keyOf(key)).value_or(true);
}

int AppSettings::commitMessageVerbosity() const {
    // The limits here and in the setter must be changed together, or a value could be stored that
    // reads back differently.
    return clampedInteger(commitMessageVerbosityKey, 2, 1, 3);
}

void AppSettings::setCommitMessageVerbosity(int value) {
    defaults_.setInteger(keyOf(commitMessageVerbosityKey), std::clamp(value, 1, 3));
    emit commitMessageVerbosityChanged();
}

int AppSettings::autoFetchInterval() const {
    return clampedInteger(autoFetchIntervalKey, 5, 0, 60);
}

void AppSettings::setAutoFetchInterval(int value) {
    // A value of 90 is stored as 60 and -5 as 0, which turns fetching off.
    defaults_.setInteger(keyOf(autoFetchIntervalKey), std::clamp(value, 0, 60));
    emit autoFetchIntervalChanged();
}

int AppSettings::commitLimit() const {
    // The default is also the lower limit, so a stored 100 reads as 500, just like a missing
    // value.
    return clampedInteger(commitLimitKey, 500, 500, 2000);
}

void AppSettings::setCommitLimit(int value) {
    defaults_.setInteger(keyOf(commitLimitKey), std::clamp(value, 500, 2000));
    emit commitLimitChanged();
}

bool AppSettings::showShortcutHints() const {
    return booleanDefaultingToTrue(showShortcutHintsKey);
}

void AppSettings::setShowShortcutHints(bool value) {
    defaults_.setBool(keyOf(showShortcutHintsKey), value);
    emit showShortcutHintsChanged();
}

bool AppSettings::showButtonTitles() const {
    return booleanDefaultingToTrue(showButtonTitlesKey);
}

void AppSettings::setShowButtonTitles(bool value) {
    defaults_.setBool(keyOf(showButtonTitlesKey), value);
    emit showButtonTitlesChanged();
}

AppearanceSetting AppSettings::appearance() const {
    const QString stored = defaults_.string(keyOf(appearanceKey)).value_or(QStringLiteral("system"));
    // A stored text that names no option, such as "Dark" with a capital, falls back to following
    // the system.
    return appearanceSettingFromRawValue(stored).value_or(AppearanceSetting::system);
}

void AppSettings::setAppearance(AppearanceSetting value) {
    defaults_.setString(keyOf(appearanceKey), rawValue(value));
    emit appearanceChanged();
}

QString AppSettings::accentColorHex() const {
    return AccentColorValue::normalize(defaults_.string(keyOf(accentColorKey)).value_or(AccentColorValue::defaultHex()));
}

void AppSettings::setAccentColorHex(const QString& value) {
    // Text that is no colour, such as "red", replaces the stored colour with the default instead
    // of leaving the old one in place.
    defaults_.setString(keyOf(accentColorKey), AccentColorValue::normalize(value));
    emit accentColorHexChanged();
}

bool AppSettings::reduceGlass() const {
    // Unlike booleanDefaultingToTrue(), this leaves the setting off when nothing is stored.
    return defaults_.boolValue(keyOf(reduceGlassKey));
}

void AppSettings::setReduceGlass(bool value) {
    defaults_.setBool(keyOf(reduceGlassKey), value);
    emit reduceGlassChanged();
}

bool AppSettings::showAuthorAvatars() const {
    return booleanDefaultingToTrue(showAuthorAvatarsKey);
}

void AppSettings::setShowAuthorAvatars(bool value) {
    defaults_.setBool(keyOf(showAuthorAvatarsKey), value);
    emit showAuthorAvatarsChanged();
}

std::optional<QUrl> AppSettings::externalEditorURL() const {
    const auto stored = defaults_.string(keyOf(externalEditorKey));
    if (!stored) return std::nullopt;
    return QUrl::fromLocalFile(*stored);
}

void AppSettings::setExternalEditorURL(const std::optional<QUrl>& value) {
    if (value) {
        defaults_.setString(keyOf(externalEditorKey), value->toLocalFile());
    } else {
        // Removing the key, rather than storing an empty text, is what makes the getter report
        // that no editor is chosen.
        defaults_.remove(keyOf(externalEditorKey));
    }
    emit externalEditorURLChanged();
}

bool AppSettings::isSplitView() const {
    return defaults_.boolValue(keyOf(splitViewKey));
}

void AppSettings::setIsSplitView(bool value) {
    defaults_.setBool(keyOf(splitViewKey), value);
    emit isSplitViewChanged();
}

QColor AppSettings::accentColor() const {
    return AccentColorValue::color(accentColorHex());
}

}  // namespace nemora
