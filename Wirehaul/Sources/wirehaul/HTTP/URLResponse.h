#pragma once

#include <wirehaul/HTTP/Headers.h>

#include <string>

namespace wirehaul {

// What came back for a request: the final URL after redirects, the status
// (0 when the answer was not HTTP) and the headers of the final answer.
struct URLResponse {
    std::string url;
    int statusCode = 0;
    HTTP::Headers headers;

    bool isHTTP() const { return statusCode > 0; }
};

}  // namespace wirehaul
