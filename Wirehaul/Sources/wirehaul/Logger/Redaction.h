#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace wirehaul::Redaction {

inline constexpr const char* mask = "<redacted>";

// Headers that carry credentials: Authorization, apikey, cookies and the like.
bool isSecretHeader(std::string_view name);
// JSON keys and query names that hold tokens, keys or passwords.
bool isSecretKey(std::string_view name);
// The value to print for a header: the scheme word of an Authorization value is kept.
std::string headerValue(std::string_view name, const std::string& value);
// A copy of the JSON value with every secret field masked, at any depth.
nlohmann::json redacted(const nlohmann::json& value);
// One "name=value" query piece with a secret value masked.
std::string queryPiece(const std::string& piece);

}  // namespace wirehaul::Redaction
