/*
 * Provides a crash reporter that ignores the error records it is given.
 */
#pragma once

#include "Core/Services/Analytics/CrashReporting.h"

namespace nemora {

class NoopCrashReporter final : public CrashReporting {
public:
    void record(const QString&, const AnalyticsProperties&) override {}
};

}  // namespace nemora
