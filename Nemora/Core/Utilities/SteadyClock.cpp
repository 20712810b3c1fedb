/*
 * Reads the monotonic clock and runs delayed actions through Qt timers.
 */
#include "Core/Utilities/SteadyClock.h"

#include <QTimer>

namespace nemora {

Clock::TimePoint SteadyClock::now() const {
    return std::chrono::steady_clock::now();
}

base::CancellationToken SteadyClock::singleShot(Duration delay, const QObject* context, std::function<void()> action) {
    base::CancellationToken handle;
    // Cancelling leaves the timer running and skips its action; Qt drops it if context dies first.
    QTimer::singleShot(delay, context, [handle, action = std::move(action)] {
        if (!handle.isCancelled()) action();
    });
    return handle;
}

}  // namespace nemora
