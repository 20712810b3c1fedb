#pragma once

#include <base/CancellationToken.h>
#include <wirehaul/HTTP/URLRequest.h>

namespace wirehaul {

class NetworkError;

// Adapts each built request and decides whether a failed attempt is sent
// again. Interceptors are asked one after the other, in the service's order.
class NetworkInterceptor {
public:
    virtual ~NetworkInterceptor() = default;

    // The request to send; a throw fails the call with encodingError.
    virtual URLRequest adapt(URLRequest request, const base::CancellationToken& token) {
        (void)token;
        return request;
    }

    // attemptCount is the number of retries made so far (0 after the first
    // send). A throw reaches the caller unchanged.
    virtual bool retry(const URLRequest& request, const NetworkError& error, int attemptCount,
                       const base::CancellationToken& token) {
        (void)request, (void)error, (void)attemptCount, (void)token;
        return false;
    }
};

}  // namespace wirehaul
