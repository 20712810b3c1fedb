#pragma once

#include <wirehaul/HTTP/Headers.h>

#include <cstddef>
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
    // Seconds the whole call may take, redirects included; 0: no limit.
    double deadlineInterval = 0;
    // The largest answer body accepted, in bytes; 0: no limit.
    std::size_t maxBodySize = 0;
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
