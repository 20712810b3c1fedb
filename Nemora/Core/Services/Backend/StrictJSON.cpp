/*
 * Reads typed values out of a parsed answer, throwing as soon as a key or its type is wrong.
 * Callers check the container with object() first, then read its keys; the readers share one
 * lookup and one error text. The array readers and object() return references or pointers into the
 * caller's JSON, which must outlive them, while strings and numbers are copied out.
 */
#include "Core/Services/Backend/StrictJSON.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace nemora::strictJSON {

namespace {

// Missing keys and wrong types share this one message, such as "prompt" is missing or not a
// string.
[[noreturn]] void fail(const char* key, const char* expected) {
    throw std::runtime_error(std::string("\"") + key + "\" is missing or not " + expected);
}

// Null means only that the key is absent; a key holding JSON null gives a pointer to that null
// value, which the optional readers test separately.
const nlohmann::json* find(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const nlohmann::json& required(const nlohmann::json& object, const char* key, const char* expected) {
    const nlohmann::json* value = find(object, key);
    if (!value) fail(key, expected);
    return *value;
}

}  // namespace

const nlohmann::json& object(const nlohmann::json& json) {
    if (!json.is_object()) throw std::runtime_error("the answer is not a JSON object");
    return json;
}

std::string requiredString(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = required(object, key, "a string");
    if (!value.is_string()) fail(key, "a string");
    return value.get<std::string>();
}

std::optional<std::string> optionalString(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = find(object, key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) fail(key, "a string");
    return value->get<std::string>();
}

long long requiredInteger(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = required(object, key, "an integer");
    // The library also counts unsigned values as integers, so this test must come first:
    // 9223372036854775808 would pass the integer check below and come out negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) fail(key, "an integer");
        return static_cast<long long>(number);
    }
    // Negative integers arrive here, as do fractions, strings and booleans, which fail.
    if (!value.is_number_integer()) fail(key, "an integer");
    return value.get<long long>();
}

double requiredNumber(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = required(object, key, "a number");
    if (!value.is_number()) fail(key, "a number");
    return value.get<double>();
}

const nlohmann::json& requiredArray(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = required(object, key, "an array");
    if (!value.is_array()) fail(key, "an array");
    return value;
}

const nlohmann::json* optionalArray(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = find(object, key);
    // Only absence and null count as "no array"; an empty array gives a valid pointer, and another
    // type throws.
    if (!value || value->is_null()) return nullptr;
    if (!value->is_array()) fail(key, "an array");
    return value;
}

}  // namespace nemora::strictJSON
