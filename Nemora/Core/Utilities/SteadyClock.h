#pragma once

#include "Core/Utilities/Clock.h"

namespace nemora {

// The real clock: std::chrono::steady_clock and Qt's timers.
class SteadyClock : public Clock {
public:
    TimePoint now() const override;
    base::CancellationToken singleShot(Duration delay, const QObject* context, std::function<void()> action) override;
};

}  // namespace nemora
