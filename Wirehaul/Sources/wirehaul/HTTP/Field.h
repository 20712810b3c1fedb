#pragma once

namespace wirehaul::Field {

// Header names and values the package writes.
inline constexpr const char* contentType = "Content-Type";
inline constexpr const char* accept = "Accept";
inline constexpr const char* contentLength = "Content-Length";
inline constexpr const char* userAgent = "User-Agent";
inline constexpr const char* auth = "Authorization";
inline constexpr const char* host = "Host";
inline constexpr const char* json = "application/json";
inline constexpr const char* urlEncoded = "application/x-www-form-urlencoded";
inline constexpr const char* octetStream = "application/octet-stream";
// Prefixes of the authorisation value; the token follows.
inline constexpr const char* bearer = "Bearer ";
inline constexpr const char* basic = "Basic ";

}  // namespace wirehaul::Field
