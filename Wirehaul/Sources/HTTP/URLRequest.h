#pragma once

#include "HTTP/Headers.h"

#include <optional>
#include <string>

namespace wirehaul {

// One built request, as interceptors, the logger and the transport see it.
struct URLRequest {
    std::string url;
    // Lower case as stored ("get", "post", ...); the transport sends it upper case.
    std::string httpMethod = "get";
    // Seconds the transfer may stay idle before it fails with a time-out.
    double timeoutInterval = 60;
    HTTP::Headers allHTTPHeaderFields;
    std::optional<std::string> httpBody;

    std::optional<std::string> value(const std::string& field) const {
        auto it = allHTTPHeaderFields.find(field);
        if (it == allHTTPHeaderFields.end()) return std::nullopt;
        return it->second;
    }
    void setValue(const std::string& value, const std::string& field) {
        allHTTPHeaderFields.erase(field);
        allHTTPHeaderFields.emplace(field, value);
    }
};

}  // namespace wirehaul
