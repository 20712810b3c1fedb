#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace nemora {

// The application's appearance: light, dark, or following the system.
enum class AppearanceSetting { light, dark, system };

QString rawValue(AppearanceSetting appearance);
// Exact, case-sensitive match of "light", "dark" or "system".
std::optional<AppearanceSetting> appearanceSettingFromRawValue(const QString& rawValue);
// The localisation key of the option's label.
QString title(AppearanceSetting appearance);
const QList<AppearanceSetting>& allAppearanceSettings();

}  // namespace nemora
