/*
 * Maps the appearance options to their stored texts and label keys, and lists them. Parsing walks
 * that list and compares with rawValue(), so the stored spellings stand in one place.
 */
#include "Core/Services/Settings/AppearanceSetting.h"

namespace nemora {

// These texts are saved in the user's preferences; renaming one would make existing settings
// unreadable and drop them to the default.
QString rawValue(AppearanceSetting appearance) {
    switch (appearance) {
    case AppearanceSetting::light: return QStringLiteral("light");
    case AppearanceSetting::dark: return QStringLiteral("dark");
    case AppearanceSetting::system: return QStringLiteral("system");
    }
    return QStringLiteral("system");
}

std::optional<AppearanceSetting> appearanceSettingFromRawValue(const QString& text) {
    for (AppearanceSetting appearance : allAppearanceSettings()) {
        if (rawValue(appearance) == text) return appearance;
    }
    return std::nullopt;
}

QString title(AppearanceSetting appearance) {
    switch (appearance) {
    case AppearanceSetting::light: return QStringLiteral("settings.appearance.optionLight");
    case AppearanceSetting::dark: return QStringLiteral("settings.appearance.optionDark");
    case AppearanceSetting::system: return QStringLiteral("settings.appearance.optionSystem");
    }
    return {};
}

const QList<AppearanceSetting>& allAppearanceSettings() {
    // A new option must be added here too, or its stored text would not be recognised when read
    // back.
    static const QList<AppearanceSetting> all{AppearanceSetting::light, AppearanceSetting::dark,
                                              AppearanceSetting::system};
    return all;
}

}  // namespace nemora
