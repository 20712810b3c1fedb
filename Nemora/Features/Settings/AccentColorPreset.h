#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace nemora {

// The named accent colours the settings window offers.
enum class AccentColorPreset { nemora, blueberry, grape, lime, tangerine, strawberry };

QString rawValue(AccentColorPreset preset);
std::optional<AccentColorPreset> accentColorPresetFromRawValue(const QString& rawValue);
QString hex(AccentColorPreset preset);
// The localisation key of the preset's name.
QString title(AccentColorPreset preset);
QColor color(AccentColorPreset preset);
const QList<AccentColorPreset>& allAccentColorPresets();

// The first preset whose normalised hex equals the normalised text.
std::optional<AccentColorPreset> matchingAccentColorPreset(const QString& hexText);

}  // namespace nemora
