/*
 * Fills the response from JSON: at() throws on a missing key, get_to() on a mismatched type.
 */
#include "Core/Services/Authentication/RefreshTokenResponse.h"

namespace nemora {

void from_json(const nlohmann::json& json, RefreshTokenResponse& response) {
    json.at("access_token").get_to(response.accessToken);
    json.at("refresh_token").get_to(response.refreshToken);
    json.at("expires_in").get_to(response.expiresIn);
}

}  // namespace nemora
