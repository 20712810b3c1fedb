/*
 * Builds the sign-in events that an analytics reporter later reads. Each factory pairs a case with
 * the properties that case carries, and name() turns the case into the reported event name. Only
 * the start and failure events carry a property.
 */
#include "Core/Services/Analytics/AccountAnalyticsEvent.h"

namespace nemora {

AccountAnalyticsEvent AccountAnalyticsEvent::signInStarted(AnalyticsSource source) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("source"), AnalyticsValue::string(rawValue(source)));
    return AccountAnalyticsEvent(Case::signInStarted, std::move(properties));
}

// The text is stored exactly as given; it is not shortened here, so the caller passes the
// identifier it wants reported.
AccountAnalyticsEvent AccountAnalyticsEvent::signInFailed(const QString& errorType) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("error_type"), AnalyticsValue::string(errorType));
    return AccountAnalyticsEvent(Case::signInFailed, std::move(properties));
}

AccountAnalyticsEvent AccountAnalyticsEvent::signInCompleted() {
    return AccountAnalyticsEvent(Case::signInCompleted, {});
}

AccountAnalyticsEvent AccountAnalyticsEvent::signedOut() {
    return AccountAnalyticsEvent(Case::signedOut, {});
}

QString AccountAnalyticsEvent::name() const {
    switch (kind_) {
    case Case::signInStarted: return QStringLiteral("auth_sign_in_started");
    case Case::signInFailed: return QStringLiteral("auth_sign_in_failed");
    case Case::signInCompleted: return QStringLiteral("auth_sign_in_completed");
    case Case::signedOut: return QStringLiteral("auth_signed_out");
    }
    // Reached only if kind_ holds a value outside the listed cases. Without a default branch, a
    // compiler can warn when a new case lacks a name.
    return {};
}

}  // namespace nemora
