#pragma once

#include <wirehaul/HTTP/URLRequest.h>
#include <wirehaul/Requests/Requestable.h>
#include <wirehaul/ServerConfig/ServerConfig.h>

#include <optional>
#include <string>
#include <utility>

namespace wirehaul {

class NetworkLoggerProtocol;

namespace Request {

// The input of URL-request construction.
struct Config {
    const Requestable& request;
    const ServerConfig& server;
    // The JSON text of the request's body.
    std::optional<std::string> encodedBody;
    // The multipart body's bytes and content type.
    std::optional<std::pair<std::string, std::string>> multipartData;

    // The base URL with the endpoint's path appended.
    URL url() const { return server.baseURL().appendingPath(request.endpoint().path()); }
    double timeoutInterval() const { return request.timeoutInterval(); }
    HTTP::Method httpMethod() const { return request.httpMethod(); }
    HTTP::Headers header() const { return server.header(request); }
    Parameters query() const { return request.query(); }
    Encoding encoding() const { return request.encoding(); }
    Parameters parameters() const { return request.parameters(); }
};

}  // namespace Request

// Builds the URL request of a config: URL, time-out, method, headers, query,
// then the body the encoding calls for. Throws EncodingError or the JSON
// library's error when the parameters cannot be serialised.
URLRequest makeURLRequest(const Request::Config& config);

// Encodes the request's body and multipart body, builds the URL request and
// hands it to the logger. Errors are thrown as they are.
URLRequest configure(const Requestable& request, const ServerConfig& server, NetworkLoggerProtocol* logger);

// The text a parameter value stands for in a query or form body.
std::string parameterText(const nlohmann::json& value);

}  // namespace wirehaul
