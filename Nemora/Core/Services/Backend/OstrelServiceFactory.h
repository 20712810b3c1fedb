#pragma once

#include "Core/Services/Authentication/APIConfig.h"

#include <wirehaul/Service/NetworkService.h>
#include <wirehaul/Service/RetryPolicy.h>

#include <memory>
#include <vector>

namespace nemora {

class SupabaseTokenProvider;

// Builds the language-model backend's HTTP service from the configuration.
class OstrelServiceFactory {
public:
    OstrelServiceFactory() = delete;

    // Base "<backend>/v1", user agent the client's description, the one
    // header "apikey" (the publishable key, when one is configured) and the
    // session as bearer-token source. Null when no usable backend address is
    // configured: nothing can be sent then.
    static std::shared_ptr<wirehaul::Network::Service> makeFunctionService(
        std::shared_ptr<SupabaseTokenProvider> tokenProvider,
        std::vector<std::shared_ptr<wirehaul::NetworkInterceptor>> interceptors,
        const APIConfig& config = APIConfig::current());

    // One retry after 0.35 s for the default retryable statuses and transport
    // failures. The sleeper is for tests.
    static std::shared_ptr<wirehaul::RetryPolicy> makeRetryPolicy(wirehaul::RetryPolicy::Sleeper sleeper = {});
};

}  // namespace nemora
