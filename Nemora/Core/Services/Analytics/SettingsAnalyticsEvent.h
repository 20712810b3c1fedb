/*
 * Represents one action in the settings window or one changed preference as a case with its
 * properties. Static factories are the way to make an event, as the constructor is private;
 * consumers read the name and the bag through the AnalyticsEvent interface.
 */
#pragma once

#include "Core/Services/Analytics/AnalyticsEvent.h"
#include "Core/Services/Analytics/AnalyticsSettingsSection.h"
#include "Core/Services/Analytics/AnalyticsSource.h"

#include <QString>

#include <optional>

namespace nemora {

// The settings window. Optional properties are left out when absent.
class SettingsAnalyticsEvent final : public AnalyticsEvent {
public:
    // A new case needs a factory and a branch in name(), which would otherwise return an empty
    // string for it.
    enum class Case { opened, sectionViewed, appearanceChanged, autoFetchIntervalChanged, commitLimitChanged, commitVerbosityChanged, showButtonTitlesChanged, showShortcutHintsChanged, showAuthorAvatarsChanged, accentColorChanged, externalEditorChanged, autoUpdateCheckChanged, reduceGlassChanged };

    static SettingsAnalyticsEvent opened(AnalyticsSource source);
    static SettingsAnalyticsEvent sectionViewed(AnalyticsSettingsSection section);
    static SettingsAnalyticsEvent appearanceChanged(const QString& value);
    static SettingsAnalyticsEvent autoFetchIntervalChanged(qint64 seconds);
    static SettingsAnalyticsEvent commitLimitChanged(qint64 limit);
    static SettingsAnalyticsEvent commitVerbosityChanged(qint64 level);
    static SettingsAnalyticsEvent showButtonTitlesChanged(bool enabled);
    static SettingsAnalyticsEvent showShortcutHintsChanged(bool enabled);
    static SettingsAnalyticsEvent showAuthorAvatarsChanged(bool enabled);
    static SettingsAnalyticsEvent accentColorChanged(const QString& value);
    // Takes an optional because there may be no editor name to report.
    static SettingsAnalyticsEvent externalEditorChanged(std::optional<QString> name);
    static SettingsAnalyticsEvent autoUpdateCheckChanged(bool enabled);
    static SettingsAnalyticsEvent reduceGlassChanged(bool enabled);

    Case kind() const { return kind_; }
    QString name() const override;
    AnalyticsProperties properties() const override { return properties_; }

private:
    // A factory that passes its bag with std::move hands it over without a copy, since the
    // parameter is itself moved into the member.
    SettingsAnalyticsEvent(Case kind, AnalyticsProperties properties) : kind_(kind), properties_(std::move(properties)) {}

    Case kind_;
    AnalyticsProperties properties_;
};

}  // namespace nemora
