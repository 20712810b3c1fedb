#pragma once

#include <wirehaul/HTTP/Method.h>
#include <wirehaul/Requests/EndpointType.h>
#include <wirehaul/Requests/MultipartFormData.h>
#include <wirehaul/Requests/RequestAuthorization.h>
#include <wirehaul/Requests/RequestEncoding.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>

namespace wirehaul {

// A JSON object of named values; each value's text goes into the query or form
// body, or the whole object becomes a JSON body.
using Parameters = nlohmann::json;

// One HTTP call. Override what differs from the defaults.
class Requestable {
public:
    virtual ~Requestable() = default;

    virtual Request::Authorization authorization() const { return Request::Authorization::none; }
    virtual std::optional<std::string> contentType() const { return std::nullopt; }
    // Seconds the transfer may stay idle.
    virtual double timeoutInterval() const { return 30; }
    // Seconds the whole call may take: a server that trickles bytes cannot
    // hold it for ever.
    virtual double deadlineInterval() const { return 120; }
    // The largest answer body accepted, in bytes.
    virtual std::size_t maxResponseSize() const { return 32u << 20; }
    virtual Parameters parameters() const { return Parameters::object(); }
    virtual Parameters query() const { return Parameters::object(); }
    // The JSON body (build it with the type's to_json); sent only with the json encoding.
    virtual std::optional<nlohmann::json> body() const { return std::nullopt; }
    // Sent only with the multipart encoding.
    virtual std::optional<MultipartFormData> multipartBody() const { return std::nullopt; }
    virtual Request::Encoding encoding() const = 0;
    virtual HTTP::Method httpMethod() const = 0;
    virtual const EndpointType& endpoint() const = 0;
};

}  // namespace wirehaul
