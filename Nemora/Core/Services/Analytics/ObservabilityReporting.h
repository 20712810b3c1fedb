#pragma once

#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/CrashReporting.h"

#include <optional>

namespace nemora {

// The one reporter of the process: analytics, crash records and the user id.
class ObservabilityReporting : public AnalyticsReporting, public CrashReporting {
public:
    // Nothing clears the user.
    virtual void setUserID(const std::optional<QString>& userID) = 0;
};

}  // namespace nemora
