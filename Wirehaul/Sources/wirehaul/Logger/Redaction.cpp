/*
 * Decides by name whether a value is secret and replaces it with the mask. Headers, JSON fields
 * and query pieces share one word list, matched without regard to case; headers have an additional
 * list of exact names.
 */
#include <wirehaul/Logger/Redaction.h>

#include <wirehaul/Extensions/PercentEncoding.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace wirehaul::Redaction {

namespace {
std::string lowered(std::string_view text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values.
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}
}  // namespace

// The exact list is needed for names the word search misses, such as "cookie" or "x-api-key".
bool isSecretHeader(std::string_view name) {
    static constexpr std::array<std::string_view, 9> names{
        "authorization", "proxy-authorization", "apikey", "api-key", "x-api-key",
        "cookie",        "set-cookie",          "x-auth-token", "private-token",
    };
    std::string lower = lowered(name);
    return std::find(names.begin(), names.end(), lower) != names.end() || isSecretKey(lower);
}

// Matches anywhere in the name, so "refresh_token" is secret, and so is "tokens_used".
bool isSecretKey(std::string_view name) {
    std::string lower = lowered(name);
    for (std::string_view word : {"token", "secret", "password", "apikey", "api_key", "authorization", "credential"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

std::string headerValue(std::string_view name, const std::string& value) {
    if (!isSecretHeader(name)) return value;
    // "Bearer abc" becomes "Bearer <redacted>"; a value without a space is masked whole.
    auto space = value.find(' ');
    if (lowered(name).find("authorization") != std::string::npos && space != std::string::npos)
        return value.substr(0, space + 1) + mask;
    return mask;
}

nlohmann::json redacted(const nlohmann::json& value) {
    if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        // A secret key masks its whole value, nested or not: {"token":{"a":1}} becomes
        // {"token":"<redacted>"}.
        for (const auto& [key, item] : value.items()) out[key] = isSecretKey(key) ? nlohmann::json(mask) : redacted(item);
        return out;
    }
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& item : value) out.push_back(redacted(item));
        return out;
    }
    return value;
}

std::string queryPiece(const std::string& piece) {
    auto equals = piece.find('=');
    // Decoded for the check only, so "%74oken=x" is recognised as "token" yet printed with its
    // name as written.
    std::string name = percentDecode(piece.substr(0, equals));
    if (equals == std::string::npos || !isSecretKey(name)) return piece;
    return piece.substr(0, equals + 1) + mask;
}

}  // namespace wirehaul::Redaction
