/*
 * Describes one token refresh as a value that wirehaul questions through virtual methods. Method,
 * encoding and authorization are fixed inline, and the refresh token given at construction is the
 * one part that differs between requests.
 */
#pragma once

#include <wirehaul/Requests/Requestable.h>

#include <string>

namespace nemora {

// POST /auth/v1/token?grant_type=refresh_token with {"refresh_token": ...};
// no bearer token.
class RefreshTokenRequest final : public wirehaul::Requestable {
public:
    explicit RefreshTokenRequest(std::string refreshToken) : refreshToken_(std::move(refreshToken)) {}

    const std::string& refreshToken() const { return refreshToken_; }

    // The refresh token in the body identifies the session, so the call works without a valid
    // access token.
    wirehaul::Request::Authorization authorization() const override { return wirehaul::Request::Authorization::none; }
    wirehaul::HTTP::Method httpMethod() const override { return wirehaul::HTTP::Method::post; }
    const wirehaul::EndpointType& endpoint() const override;
    wirehaul::Request::Encoding encoding() const override { return wirehaul::Request::Encoding::json; }
    wirehaul::Parameters query() const override;
    std::optional<nlohmann::json> body() const override;

private:
    std::string refreshToken_;
};

}  // namespace nemora
