/*
 * Decides whether a failed attempt is worth repeating and, if so, waits before saying yes. retry()
 * checks the attempt limit, then the kind of error, and only then calls the sleeper, so a refusal
 * costs no delay. The default sleeper blocks the calling thread but can be woken through the
 * cancellation token, in which case retry() ends with an exception, not an answer.
 */
#include <wirehaul/Service/RetryPolicy.h>

#include <base/CancellationError.h>
#include <base/CancellationRegistration.h>
#include <wirehaul/Service/NetworkError.h>

#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace wirehaul {

const std::unordered_set<HTTP::StatusCode>& RetryPolicy::defaultRetryableStatusCodes() {
    using HTTP::StatusCode;
    static const std::unordered_set<StatusCode> codes{
        StatusCode::requestTimeout,      StatusCode::tooManyRequests,    StatusCode::internalServerError,
        StatusCode::badGateway,          StatusCode::serviceUnavailable, StatusCode::gatewayTimeout,
    };
    return codes;
}

RetryPolicy::RetryPolicy(int maxRetryCount, std::unordered_set<HTTP::StatusCode> retryableStatusCodes,
                         bool retryOnNetworkError, double baseDelay, Sleeper sleeper)
    : maxRetryCount_(maxRetryCount),
      retryableStatusCodes_(std::move(retryableStatusCodes)),
      retryOnNetworkError_(retryOnNetworkError),
      baseDelay_(baseDelay),
      sleeper_(sleeper ? std::move(sleeper) : Sleeper(&RetryPolicy::sleep)) {}

bool RetryPolicy::retry(const URLRequest&, const NetworkError& error, int attemptCount,
                        const base::CancellationToken& token) {
    // attemptCount starts at 0, so a limit of 2 allows retries after attempts 0 and 1. Service
    // applies its own maxRetryCount first, so a larger limit here has no effect there.
    if (attemptCount >= maxRetryCount_) return false;
    switch (error.kind()) {
    case NetworkError::Case::badServerResponse:
        if (!retryableStatusCodes_.count(error.statusCode())) return false;
        break;
    case NetworkError::Case::networkError:
        if (!retryOnNetworkError_) return false;
        break;
    case NetworkError::Case::decodingError:
    case NetworkError::Case::encodingError:
        return false;
    }
    // The delay doubles: a baseDelay of 0.5 gives 0.5, 1 and 2 seconds for attempts 0, 1 and 2.
    double seconds = baseDelay_ * std::pow(2.0, attemptCount);
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // The cap keeps the cast in range, as a 64-bit count ends near 9.22e18: 1e10 seconds would be
    // 1e19 nanoseconds and becomes 9.0e18.
    sleeper_(std::chrono::nanoseconds(static_cast<std::int64_t>(std::min(seconds * 1e9, 9.0e18))), token);
    return true;
}

void RetryPolicy::sleep(std::chrono::nanoseconds duration, const base::CancellationToken& token) {
    struct Wait {
        std::mutex mutex;
        std::condition_variable woken;
        bool cancelled = false;
    };
    // Shared with the callback, so the mutex and flag outlive this call if the callback still
    // holds them.
    auto wait = std::make_shared<Wait>();
    base::CancellationRegistration registration(token, [wait] {
        std::lock_guard lock(wait->mutex);
        wait->cancelled = true;
        wait->woken.notify_all();
    });
    // Locked after registering, so a callback run during registration can take the mutex. The
    // predicate then sees a cancellation that came before the wait and ignores spurious wake-ups.
    std::unique_lock lock(wait->mutex);
    wait->woken.wait_for(lock, duration, [&] { return wait->cancelled; });
    if (wait->cancelled) throw base::CancellationError();
}

}  // namespace wirehaul
