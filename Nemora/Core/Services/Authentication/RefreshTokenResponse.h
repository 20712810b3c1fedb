#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace nemora {

// The answer to a refresh; all three keys are required, others are ignored.
struct RefreshTokenResponse {
    std::string accessToken;   // "access_token"
    std::string refreshToken;  // "refresh_token"
    std::int64_t expiresIn = 0;  // "expires_in", seconds
};

void from_json(const nlohmann::json& json, RefreshTokenResponse& response);

}  // namespace nemora
