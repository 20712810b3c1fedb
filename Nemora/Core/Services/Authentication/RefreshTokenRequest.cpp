/*
 * Supplies the endpoint, query and body of the refresh call: the fixed grant type goes into the
 * query string, while the token itself travels in the JSON body.
 */
#include "Core/Services/Authentication/RefreshTokenRequest.h"

#include "Core/Services/Authentication/SupabaseAuthEndpoint.h"

namespace nemora {

const wirehaul::EndpointType& RefreshTokenRequest::endpoint() const {
    return SupabaseAuthEndpoint::refresh();
}

wirehaul::Parameters RefreshTokenRequest::query() const {
    return {{"grant_type", "refresh_token"}};
}

std::optional<nlohmann::json> RefreshTokenRequest::body() const {
    return nlohmann::json{{"refresh_token", refreshToken_}};
}

}  // namespace nemora
