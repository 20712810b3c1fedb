#pragma once

#include <wirehaul/Protocols/NetworkLoggerProtocol.h>

#include <iosfwd>
#include <mutex>

namespace wirehaul {

// Writes readable blocks for requests and answers, to standard output unless
// another stream is given. Credentials never appear: secret headers, JSON
// fields and query values are printed as "<redacted>".
class NetworkLogger : public NetworkLoggerProtocol {
public:
    NetworkLogger();
    explicit NetworkLogger(std::ostream& out);

    void logRequest(const URLRequest& request) override;
    void logResponse(const std::string& data, const URLResponse& response, bool printJSON) override;

private:
    void print(const std::string& text);

    std::ostream* out_;
    std::mutex mutex_;
};

}  // namespace wirehaul
