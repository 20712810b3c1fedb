#pragma once

#include "Core/Services/Analytics/ObservabilityClient.h"
#include "Core/Services/Analytics/ObservabilityReporting.h"

namespace nemora {

// Reports through the hosted service's client: events are logged and leave a
// breadcrumb; error records carry their context and go out with the domain
// "Nemora" and code 0.
class CloudObservabilityReporter final : public ObservabilityReporting {
public:
    explicit CloudObservabilityReporter(ObservabilityClient& client) : client_(client) {}

    void track(const AnalyticsEvent& event) override;
    void record(const QString& errorType, const AnalyticsProperties& context) override;
    void setUserID(const std::optional<QString>& userID) override;

    // The breadcrumb text of a parameter dictionary: ["key": "text", "n": 3],
    // "[:]" when empty; keys in sorted order.
    static QString describe(const QVariantMap& parameters);

private:
    ObservabilityClient& client_;
};

}  // namespace nemora
