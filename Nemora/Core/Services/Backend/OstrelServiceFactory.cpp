/*
 * Assembles the HTTP service and the retry policy for the language-model backend. The two are
 * built separately: a caller makes the policy and passes it to the service among the interceptors.
 */
#include "Core/Services/Backend/OstrelServiceFactory.h"

#include "Core/Services/Authentication/SupabaseTokenProvider.h"

#include <wirehaul/Requests/Package.h>

namespace nemora {

std::shared_ptr<wirehaul::Network::Service> OstrelServiceFactory::makeFunctionService(
    std::shared_ptr<SupabaseTokenProvider> tokenProvider,
    std::vector<std::shared_ptr<wirehaul::NetworkInterceptor>> interceptors, const APIConfig& config) {
    auto base = config.languageModelAPIBaseURL();
    // Without a base address there is no service object at all, so callers must test for null
    // before sending.
    if (!base) return nullptr;
    wirehaul::ServerConfig server(*base, std::string(wirehaul::Package::description), config.accountBackendHeaders(),
                                  std::move(tokenProvider));
    return std::make_shared<wirehaul::Network::Service>(std::move(server), std::move(interceptors));
}

std::shared_ptr<wirehaul::RetryPolicy> OstrelServiceFactory::makeRetryPolicy(wirehaul::RetryPolicy::Sleeper sleeper) {
    // The first argument is the number of retries, so a call is sent twice at most under this
    // policy.
    return std::make_shared<wirehaul::RetryPolicy>(1, wirehaul::RetryPolicy::defaultRetryableStatusCodes(), true, 0.35,
                                                   std::move(sleeper));
}

}  // namespace nemora
