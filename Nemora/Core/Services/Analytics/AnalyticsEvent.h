#pragma once

#include "Core/Services/Analytics/AnalyticsProperties.h"

#include <QString>

namespace nemora {

// What every analytics event offers: its snake_case name and its properties.
class AnalyticsEvent {
public:
    virtual ~AnalyticsEvent() = default;
    virtual QString name() const = 0;
    virtual AnalyticsProperties properties() const { return {}; }
};

}  // namespace nemora
