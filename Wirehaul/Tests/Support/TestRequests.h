/*
 * Supplies a request whose overrides simply return public fields, so a test changes what a request
 * reports by assigning to them. A default TestRequest is a GET to "echo" with query encoding, no
 * authorization and a timeout of 30. Optional parts stay nullopt until they are set.
 */
#pragma once

#include <wirehaul/Requests/Requestable.h>

#include <optional>
#include <string>

namespace wirehaul::test {

struct PathEndpoint : EndpointType {
    explicit PathEndpoint(std::string p) : value(std::move(p)) {}
    std::string path() const override { return value; }
    std::string value;
};

// A request value whose every property a test can set.
struct TestRequest : Requestable {
    // Held by value because endpoint() returns a reference to it: that reference lasts only as
    // long as this request, and assigning a new path changes what it shows.
    PathEndpoint path{"echo"};
    HTTP::Method method = HTTP::Method::get;
    Request::Encoding encodingValue = Request::Encoding::query;
    Request::Authorization authorizationValue = Request::Authorization::none;
    std::optional<std::string> contentTypeValue;
    double timeout = 30;
    Parameters parametersValue = Parameters::object();
    Parameters queryValue = Parameters::object();
    std::optional<nlohmann::json> bodyValue;
    std::optional<MultipartFormData> multipartValue;

    Request::Authorization authorization() const override { return authorizationValue; }
    std::optional<std::string> contentType() const override { return contentTypeValue; }
    double timeoutInterval() const override { return timeout; }
    Parameters parameters() const override { return parametersValue; }
    Parameters query() const override { return queryValue; }
    std::optional<nlohmann::json> body() const override { return bodyValue; }
    std::optional<MultipartFormData> multipartBody() const override { return multipartValue; }
    Request::Encoding encoding() const override { return encodingValue; }
    HTTP::Method httpMethod() const override { return method; }
    const EndpointType& endpoint() const override { return path; }
};

}  // namespace wirehaul::test
