#pragma once

#include <nlohmann/json.hpp>

namespace wirehaul {

// The value's JSON (through its to_json) when that is an object, else an empty
// object. Never throws.
template <typename T>
nlohmann::json asParameters(const T& value) noexcept {
    try {
        nlohmann::json json = value;
        // A round trip through text drops what JSON cannot hold.
        nlohmann::json parsed = nlohmann::json::parse(json.dump());
        if (parsed.is_object()) return parsed;
    } catch (...) {
    }
    return nlohmann::json::object();
}

}  // namespace wirehaul
