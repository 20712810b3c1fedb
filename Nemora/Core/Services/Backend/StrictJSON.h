#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace nemora::strictJSON {

// Readers of backend answers that check the JSON type of every value: the
// JSON library alone would read `true` as a number or 1.5 as an integer. Each
// throws std::runtime_error naming the key when it is missing or of another
// type; the HTTP client turns that into its decoding error.

// The value must be an object.
const nlohmann::json& object(const nlohmann::json& json);
std::string requiredString(const nlohmann::json& object, const char* key);
// Absent or null gives nothing.
std::optional<std::string> optionalString(const nlohmann::json& object, const char* key);
// An integral number (1.0 is not one).
long long requiredInteger(const nlohmann::json& object, const char* key);
// Any number, integral or not.
double requiredNumber(const nlohmann::json& object, const char* key);
const nlohmann::json& requiredArray(const nlohmann::json& object, const char* key);
// Absent or null gives nothing.
const nlohmann::json* optionalArray(const nlohmann::json& object, const char* key);

}  // namespace nemora::strictJSON
