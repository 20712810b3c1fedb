#pragma once

#include <wirehaul/HTTP/StatusCode.h>
#include <wirehaul/HTTP/URLError.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace wirehaul {

// How an HTTP call failed. what() is the English description.
class NetworkError : public std::runtime_error {
public:
    enum class Case { badServerResponse, decodingError, encodingError, networkError };

    // A status outside 200 to 226 (or an answer that is not HTTP), with the body.
    static NetworkError badServerResponse(HTTP::StatusCode status, std::string body);
    // The underlying errors are exceptions; pass std::current_exception().
    static NetworkError decodingError(std::exception_ptr underlying);
    static NetworkError encodingError(std::exception_ptr underlying);
    static NetworkError networkError(const URLError& underlying);

    Case kind() const { return case_; }
    // badServerResponse only.
    HTTP::StatusCode statusCode() const { return status_; }
    const std::string& body() const { return body_; }
    // networkError only.
    const std::optional<URLError>& urlError() const { return urlError_; }
    // decodingError, encodingError and networkError.
    std::exception_ptr underlying() const { return underlying_; }

private:
    NetworkError(Case c, std::string message);

    Case case_;
    HTTP::StatusCode status_ = HTTP::StatusCode::unknown;
    std::string body_;
    std::optional<URLError> urlError_;
    std::exception_ptr underlying_;
};

}  // namespace wirehaul
