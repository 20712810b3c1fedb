/*
 * Builds the analytics events for the settings window, from opening it to changing a single
 * preference. Each factory creates its own property bag, stores its argument under a fixed key and
 * moves the bag into an event tagged with the matching case. name() maps that tag to the event's
 * text. Several factories reuse a key such as "value" or "enabled", so the properties alone do not
 * tell which setting changed; the event name does.
 */
#include "Core/Services/Analytics/SettingsAnalyticsEvent.h"

namespace nemora {

SettingsAnalyticsEvent SettingsAnalyticsEvent::opened(AnalyticsSource source) {
    AnalyticsProperties properties;
    // rawValue turns the enumerator into its table text, so the event holds a string and not a
    // number.
    properties.insert(QStringLiteral("source"), AnalyticsValue::string(rawValue(source)));
    return SettingsAnalyticsEvent(Case::opened, std::move(properties));
}

SettingsAnalyticsEvent SettingsAnalyticsEvent::sectionViewed(AnalyticsSettingsSection section) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("section"), AnalyticsValue::string(rawValue(section)));
    return SettingsAnalyticsEvent(Case::sectionViewed, std::move(properties));
}

// The text is stored as given, with no check against a list of known appearances.
SettingsAnalyticsEvent SettingsAnalyticsEvent::appearanceChanged(const QString& value) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("value"), AnalyticsValue::string(value));
    return SettingsAnalyticsEvent(Case::appearanceChanged, std::move(properties));
}

// The key itself names the unit, so an interval of five minutes is passed as 300.
SettingsAnalyticsEvent SettingsAnalyticsEvent::autoFetchIntervalChanged(qint64 seconds) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("seconds"), AnalyticsValue::integer(seconds));
    return SettingsAnalyticsEvent(Case::autoFetchIntervalChanged, std::move(properties));
}

// The number goes in unchanged, with no range check here.
SettingsAnalyticsEvent SettingsAnalyticsEvent::commitLimitChanged(qint64 limit) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("limit"), AnalyticsValue::integer(limit));
    return SettingsAnalyticsEvent(Case::commitLimitChanged, std::move(properties));
}

// Verbosity travels as a plain number under "level", not as a name.
SettingsAnalyticsEvent SettingsAnalyticsEvent::commitVerbosityChanged(qint64 level) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("level"), AnalyticsValue::integer(level));
    return SettingsAnalyticsEvent(Case::commitVerbosityChanged, std::move(properties));
}

// This and the other on/off settings store the new state as a boolean under "enabled"; false is
// recorded too, so switching off is as visible as switching on.
SettingsAnalyticsEvent SettingsAnalyticsEvent::showButtonTitlesChanged(bool enabled) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("enabled"), AnalyticsValue::boolean(enabled));
    return SettingsAnalyticsEvent(Case::showButtonTitlesChanged, std::move(properties));
}

SettingsAnalyticsEvent SettingsAnalyticsEvent::showShortcutHintsChanged(bool enabled) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("enabled"), AnalyticsValue::boolean(enabled));
    return SettingsAnalyticsEvent(Case::showShortcutHintsChanged, std::move(properties));
}

SettingsAnalyticsEvent SettingsAnalyticsEvent::showAuthorAvatarsChanged(bool enabled) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("enabled"), AnalyticsValue::boolean(enabled));
    return SettingsAnalyticsEvent(Case::showAuthorAvatarsChanged, std::move(properties));
}

// Shares the "value" key with appearanceChanged; the event name separates the two.
SettingsAnalyticsEvent SettingsAnalyticsEvent::accentColorChanged(const QString& value) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("value"), AnalyticsValue::string(value));
    return SettingsAnalyticsEvent(Case::accentColorChanged, std::move(properties));
}

SettingsAnalyticsEvent SettingsAnalyticsEvent::externalEditorChanged(std::optional<QString> name) {
    AnalyticsProperties properties;
    // setString accepts the optional as it is, so no test for a missing name is needed here.
    properties.setString(QStringLiteral("name"), name);
    return SettingsAnalyticsEvent(Case::externalEditorChanged, std::move(properties));
}

SettingsAnalyticsEvent SettingsAnalyticsEvent::autoUpdateCheckChanged(bool enabled) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("enabled"), AnalyticsValue::boolean(enabled));
    return SettingsAnalyticsEvent(Case::autoUpdateCheckChanged, std::move(properties));
}

SettingsAnalyticsEvent SettingsAnalyticsEvent::reduceGlassChanged(bool enabled) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("enabled"), AnalyticsValue::boolean(enabled));
    return SettingsAnalyticsEvent(Case::reduceGlassChanged, std::move(properties));
}

// The texts are written out rather than derived from the case names, so a case can be renamed
// without changing the name reported.
QString SettingsAnalyticsEvent::name() const {
    switch (kind_) {
    case Case::opened: return QStringLiteral("settings_opened");
    case Case::sectionViewed: return QStringLiteral("settings_section_viewed");
    case Case::appearanceChanged: return QStringLiteral("appearance_changed");
    case Case::autoFetchIntervalChanged: return QStringLiteral("auto_fetch_interval_changed");
    case Case::commitLimitChanged: return QStringLiteral("commit_limit_changed");
    case Case::commitVerbosityChanged: return QStringLiteral("commit_verbosity_changed");
    case Case::showButtonTitlesChanged: return QStringLiteral("show_button_titles_changed");
    case Case::showShortcutHintsChanged: return QStringLiteral("show_shortcut_hints_changed");
    case Case::showAuthorAvatarsChanged: return QStringLiteral("show_author_avatars_changed");
    case Case::accentColorChanged: return QStringLiteral("accent_color_changed");
    case Case::externalEditorChanged: return QStringLiteral("external_editor_changed");
    case Case::autoUpdateCheckChanged: return QStringLiteral("auto_update_check_changed");
    case Case::reduceGlassChanged: return QStringLiteral("reduce_glass_changed");
    }
    // Reached if kind_ holds none of the listed values; the result is a null string.
    return {};
}

}  // namespace nemora
