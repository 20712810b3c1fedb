#pragma once

#include <wirehaul/HTTP/URLRequest.h>
#include <wirehaul/HTTP/URLResponse.h>

#include <string>

namespace wirehaul {

// Called with every request the service builds and every answer it receives,
// possibly from several threads at once.
class NetworkLoggerProtocol {
public:
    virtual ~NetworkLoggerProtocol() = default;

    virtual void logRequest(const URLRequest& request) = 0;
    virtual void logResponse(const std::string& data, const URLResponse& response, bool printJSON) = 0;
};

}  // namespace wirehaul
