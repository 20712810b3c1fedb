#pragma once

// Relative: the engine has an Extensions/CancellationToken.h of its own.
#include "../Extensions/CancellationToken.h"
#include "HTTP/URLRequest.h"
#include "HTTP/URLResponse.h"

#include <cstdio>
#include <functional>
#include <string>

namespace wirehaul {

// The one place where a libcurl transfer is set up and run. Blocks the calling
// thread; connections are kept per thread and reused by later transfers.
class CurlTransfer {
public:
    struct Options {
        // Fractions in [0, 1], never NaN; called on the calling thread while
        // bytes move. A total that is unknown or zero reports 0 until the end.
        std::function<void(float)> downloadProgress;
        std::function<void(float)> uploadProgress;
        // When set, the answer's body is written here instead of into memory.
        std::FILE* bodyFile = nullptr;
    };

    struct Result {
        URLResponse response;
        std::string body;
    };

    // Throws URLError for transport failures (time-out: the request stayed
    // idle for its timeoutInterval) and CancellationError when the token is
    // cancelled; a cancelled transfer stops at once.
    static Result perform(const URLRequest& request, const Options& options, const CancellationToken& token);
};

}  // namespace wirehaul
