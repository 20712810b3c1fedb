/*
 * Builds the application life-cycle events. Each factory passes its case with an empty property
 * map, so the case alone tells the events apart, and name() turns it into the reported text.
 */
#include "Core/Services/Analytics/AppAnalyticsEvent.h"

namespace nemora {

AppAnalyticsEvent AppAnalyticsEvent::launched() {
    return AppAnalyticsEvent(Case::launched, {});
}

AppAnalyticsEvent AppAnalyticsEvent::becameActive() {
    return AppAnalyticsEvent(Case::becameActive, {});
}

AppAnalyticsEvent AppAnalyticsEvent::resignedActive() {
    return AppAnalyticsEvent(Case::resignedActive, {});
}

AppAnalyticsEvent AppAnalyticsEvent::firstRunWelcomeShown() {
    return AppAnalyticsEvent(Case::firstRunWelcomeShown, {});
}

AppAnalyticsEvent AppAnalyticsEvent::firstRunWelcomeDismissed() {
    return AppAnalyticsEvent(Case::firstRunWelcomeDismissed, {});
}

// The reported names are written out here independently of the enumerators, so renaming a case
// leaves the reported name unchanged.
QString AppAnalyticsEvent::name() const {
    switch (kind_) {
    case Case::launched: return QStringLiteral("app_launched");
    case Case::becameActive: return QStringLiteral("app_became_active");
    case Case::resignedActive: return QStringLiteral("app_resigned_active");
    case Case::firstRunWelcomeShown: return QStringLiteral("first_run_welcome_shown");
    case Case::firstRunWelcomeDismissed: return QStringLiteral("first_run_welcome_dismissed");
    }
    // Only a value outside the enumerators gets here; a newly added case needs its own line above,
    // or it would be reported with an empty name.
    return {};
}

}  // namespace nemora
