#pragma once

#include "Core/Services/Analytics/AnalyticsEvent.h"

namespace nemora {

// Receives usage events. Never fails.
class AnalyticsReporting {
public:
    virtual ~AnalyticsReporting() = default;
    virtual void track(const AnalyticsEvent& event) = 0;
};

}  // namespace nemora
