/*
 * Declares the life-cycle event, created through static factories and read by reporters through
 * the AnalyticsEvent interface. The private constructor keeps callers from pairing a case with
 * properties of their own.
 */
#pragma once

#include "Core/Services/Analytics/AnalyticsEvent.h"


#include <QString>

#include <optional>

namespace nemora {

// Application life-cycle events; none has properties. Optional properties are left out when absent.
class AppAnalyticsEvent final : public AnalyticsEvent {
public:
    enum class Case { launched, becameActive, resignedActive, firstRunWelcomeShown, firstRunWelcomeDismissed };

    static AppAnalyticsEvent launched();
    static AppAnalyticsEvent becameActive();
    static AppAnalyticsEvent resignedActive();
    static AppAnalyticsEvent firstRunWelcomeShown();
    static AppAnalyticsEvent firstRunWelcomeDismissed();

    Case kind() const { return kind_; }
    QString name() const override;
    AnalyticsProperties properties() const override { return properties_; }

private:
    // Shaped like the other event classes, so a case that gains properties later can pass them
    // without changing the constructor.
    AppAnalyticsEvent(Case kind, AnalyticsProperties properties) : kind_(kind), properties_(std::move(properties)) {}

    Case kind_;
    // Empty for each of the present factories.
    AnalyticsProperties properties_;
};

}  // namespace nemora
