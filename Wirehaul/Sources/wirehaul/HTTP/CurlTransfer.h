#pragma once

#include <base/CancellationToken.h>
#include <wirehaul/HTTP/URLRequest.h>
#include <wirehaul/HTTP/URLResponse.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace wirehaul {

// The one place where a libcurl transfer is set up and run. Blocks the calling
// thread; connections are kept per thread and reused by later transfers.
class CurlTransfer {
public:
    // Which redirects a request follows. None ever goes from https to http.
    enum class RedirectPolicy {
        // Only to the same scheme, host and port: API calls carry credentials.
        sameOrigin,
        // Also to other servers, which then get no body and no header that
        // could carry a secret (downloads from hosts that hand off to a CDN).
        anyOrigin,
    };
    enum class Redirect { follow, followWithoutCredentials, refuse };

    struct Options {
        // Fractions in [0, 1], never NaN; called on the calling thread while
        // bytes move. A total that is unknown or zero reports 0 until the end.
        std::function<void(float)> downloadProgress;
        std::function<void(float)> uploadProgress;
        // When set (not -1), the answer's body is written to this open
        // descriptor instead of into memory; the caller owns it.
        int bodyDescriptor = -1;
        RedirectPolicy redirects = RedirectPolicy::sameOrigin;
        // PEM certificates to trust instead of the system store; empty: the
        // system store. Lets a local https server with its own certificate
        // be reached (tests); verification itself is never turned off.
        std::string trustedCertificatesPEM;
    };

    struct Result {
        URLResponse response;
        std::string body;
    };

    // Throws URLError for transport failures (time-out: the request stayed
    // idle for its timeoutInterval, or ran past its deadlineInterval; a body
    // over maxBodySize; a redirect the policy refuses) and base::CancellationError
    // when the token is cancelled; a cancelled transfer stops at once.
    static Result perform(const URLRequest& request, const Options& options, const base::CancellationToken& token);

    // What a redirect from `from` to `to` may do under `policy`.
    static Redirect judgeRedirect(const std::string& from, const std::string& to, RedirectPolicy policy);

private:
    struct Hop {
        Result result;
        // Where a redirect answer points; the answer is then not the result.
        std::optional<std::string> redirectURL;
    };
    static Hop transfer(const URLRequest& request, const Options& options, const base::CancellationToken& token,
                        std::optional<std::chrono::steady_clock::time_point> deadline);
};

}  // namespace wirehaul
