#pragma once

#include <wirehaul/HTTP/StatusCode.h>
#include <wirehaul/Protocols/NetworkInterceptor.h>

#include <chrono>
#include <functional>
#include <unordered_set>

namespace wirehaul {

// Sends a failed attempt again for the listed statuses and, when allowed, for
// transport failures, after baseDelay x 2^attemptCount seconds.
class RetryPolicy : public NetworkInterceptor {
public:
    // Waits the given time; throws base::CancellationError when the token is
    // cancelled meanwhile. Tests inject one that records instead of waiting.
    using Sleeper = std::function<void(std::chrono::nanoseconds, const base::CancellationToken&)>;

    // 408, 429, 500, 502, 503, 504.
    static const std::unordered_set<HTTP::StatusCode>& defaultRetryableStatusCodes();

    RetryPolicy(int maxRetryCount, std::unordered_set<HTTP::StatusCode> retryableStatusCodes, bool retryOnNetworkError,
                double baseDelay, Sleeper sleeper = {});

    bool retry(const URLRequest& request, const NetworkError& error, int attemptCount,
               const base::CancellationToken& token) override;

    int maxRetryCount() const { return maxRetryCount_; }
    const std::unordered_set<HTTP::StatusCode>& retryableStatusCodes() const { return retryableStatusCodes_; }
    bool retryOnNetworkError() const { return retryOnNetworkError_; }
    double baseDelay() const { return baseDelay_; }

    // The real sleeper: waits on the clock, wakes at once on cancellation.
    static void sleep(std::chrono::nanoseconds duration, const base::CancellationToken& token);

private:
    int maxRetryCount_;
    std::unordered_set<HTTP::StatusCode> retryableStatusCodes_;
    bool retryOnNetworkError_;
    double baseDelay_;
    Sleeper sleeper_;
};

}  // namespace wirehaul
