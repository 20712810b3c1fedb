#pragma once

#include <wirehaul/HTTP/StatusCode.h>

#include <map>
#include <string>

namespace wirehaul::HTTP {

// An accepted answer: the body (decoded or raw bytes), its status and headers.
template <typename Body>
struct Response {
    Body body;
    StatusCode statusCode = StatusCode::unknown;
    std::map<std::string, std::string> headers;
};

}  // namespace wirehaul::HTTP
