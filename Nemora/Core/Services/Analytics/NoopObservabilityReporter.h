#pragma once

#include "Core/Services/Analytics/ObservabilityReporting.h"

namespace nemora {

// Drops everything: used under tests and when no service is configured.
class NoopObservabilityReporter final : public ObservabilityReporting {
public:
    void track(const AnalyticsEvent&) override {}
    void record(const QString&, const AnalyticsProperties&) override {}
    void setUserID(const std::optional<QString>&) override {}
};

}  // namespace nemora
