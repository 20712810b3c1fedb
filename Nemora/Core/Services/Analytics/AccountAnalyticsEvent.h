/*
 * Declares the sign-in event, which can be built only through its static factories because the
 * constructor is private. That ties each case to the properties its factory chose. Reporters then
 * read it through the AnalyticsEvent interface, while kind() gives the case itself.
 */
#pragma once

#include "Core/Services/Analytics/AnalyticsEvent.h"
#include "Core/Services/Analytics/AnalyticsSource.h"

#include <QString>

#include <optional>

namespace nemora {

// Sign-in events. Optional properties are left out when absent.
class AccountAnalyticsEvent final : public AnalyticsEvent {
public:
    enum class Case { signInStarted, signInFailed, signInCompleted, signedOut };

    static AccountAnalyticsEvent signInStarted(AnalyticsSource source);
    static AccountAnalyticsEvent signInFailed(const QString& errorType);
    static AccountAnalyticsEvent signInCompleted();
    static AccountAnalyticsEvent signedOut();

    Case kind() const { return kind_; }
    QString name() const override;
    AnalyticsProperties properties() const override { return properties_; }

private:
    // Takes the map by value so that a factory can move its finished one in without a copy.
    AccountAnalyticsEvent(Case kind, AnalyticsProperties properties) : kind_(kind), properties_(std::move(properties)) {}

    Case kind_;
    AnalyticsProperties properties_;
};

}  // namespace nemora
