#pragma once

#include "Core/Utilities/Cancellation.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>

namespace nemora {

// Time as code with timing rules sees it (automatic fetch, debouncing,
// expiry), so that tests drive it with a manual clock instead of sleeping.
// Everything runs on the GUI thread.
class Clock {
public:
    using Duration = std::chrono::milliseconds;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;

    // Monotonic: never jumps with the wall clock.
    virtual TimePoint now() const = 0;

    // Calls `action` once, `delay` from now, unless the returned token is
    // cancelled first or `context` is destroyed.
    virtual base::CancellationToken singleShot(Duration delay, const QObject* context, std::function<void()> action) = 0;

    // Resumes `delay` from now; throws base::CancellationError as soon as `token` is
    // cancelled, without waiting for the delay to pass.
    QCoro::Task<void> sleep(Duration delay, base::CancellationToken token = base::CancellationToken::none());

    // The process-wide steady clock.
    static Clock& steady();
};

}  // namespace nemora
