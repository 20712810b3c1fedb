/*
 * Provides an analytics reporter that ignores the events it is given.
 */
#pragma once

#include "Core/Services/Analytics/AnalyticsReporting.h"

namespace nemora {

class NoopAnalyticsReporter final : public AnalyticsReporting {
public:
    void track(const AnalyticsEvent&) override {}
};

}  // namespace nemora
