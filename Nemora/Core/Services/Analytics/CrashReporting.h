#pragma once

#include "Core/Services/Analytics/AnalyticsProperties.h"

#include <QString>

namespace nemora {

// Receives non-fatal error records (not crashes). Never fails.
class CrashReporting {
public:
    virtual ~CrashReporting() = default;
    virtual void record(const QString& errorType, const AnalyticsProperties& context) = 0;
};

}  // namespace nemora
