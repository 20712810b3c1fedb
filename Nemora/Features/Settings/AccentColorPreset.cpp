/*
 * Ties each accent preset to its stored text, hex colour and localisation key through one private
 * table, and turns text back into a preset. The accessors read their row through info(), while the
 * two reverse lookups walk allAccentColorPresets() and compare what the accessors return, so the
 * list and the table must cover the same presets.
 */
#include "Features/Settings/AccentColorPreset.h"

#include "Core/Services/Settings/AccentColorValue.h"

namespace nemora {

namespace {

struct PresetInfo {
    const char* rawValue;
    const char* hex;
    const char* title;
};

const PresetInfo& info(AccentColorPreset preset) {
    // The enumerator's number is the row index, so the rows keep the order of the enum: grape is 2
    // and reads the third row. A preset added or moved there needs the same change here and in the
    // list below.
    static const PresetInfo table[] = {
        {"nemora", "7B96E8", "welcome.repoPicker.appName"},
        {"blueberry", "069ac0", "settings.appearance.colorBlueberry"},
        {"grape", "64638f", "settings.appearance.colorGrape"},
        {"lime", "02ac3f", "settings.appearance.colorLime"},
        {"tangerine", "ff9f1b", "settings.appearance.colorTangerine"},
        {"strawberry", "bf005d", "settings.appearance.colorStrawberry"},
    };
    return table[static_cast<int>(preset)];
}

}  // namespace

QString rawValue(AccentColorPreset preset) {
    return QString::fromLatin1(info(preset).rawValue);
}

// The comparison is exact, case included: "lime" is found, "Lime" gives nullopt.
std::optional<AccentColorPreset> accentColorPresetFromRawValue(const QString& text) {
    for (AccentColorPreset preset : allAccentColorPresets()) {
        if (rawValue(preset) == text) return preset;
    }
    return std::nullopt;
}

QString hex(AccentColorPreset preset) {
    return QString::fromLatin1(info(preset).hex);
}

QString title(AccentColorPreset preset) {
    return QString::fromLatin1(info(preset).title);
}

QColor color(AccentColorPreset preset) {
    return AccentColorValue::color(hex(preset));
}

const QList<AccentColorPreset>& allAccentColorPresets() {
    static const QList<AccentColorPreset> all{AccentColorPreset::nemora, AccentColorPreset::blueberry,
                                              AccentColorPreset::grape,  AccentColorPreset::lime,
                                              AccentColorPreset::tangerine, AccentColorPreset::strawberry};
    return all;
}

std::optional<AccentColorPreset> matchingAccentColorPreset(const QString& hexText) {
    // Both sides go through the same normalisation, as the table itself mixes upper and lower case
    // digits.
    const QString wanted = AccentColorValue::normalize(hexText);
    for (AccentColorPreset preset : allAccentColorPresets()) {
        if (AccentColorValue::normalize(hex(preset)) == wanted) return preset;
    }
    return std::nullopt;
}

}  // namespace nemora
