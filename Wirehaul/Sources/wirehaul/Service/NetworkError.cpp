/*
 * Builds the one exception type that stands for the different ways a call can fail. Each factory
 * composes the message first, because std::runtime_error takes it only at construction, then fills
 * the fields that belong to its case. The other fields keep their defaults.
 */
#include <wirehaul/Service/NetworkError.h>

namespace wirehaul {

namespace {
// A stored exception can be read only by rethrowing it. Null is caught beforehand, since
// rethrowing a null pointer is undefined.
std::string describe(const std::exception_ptr& error) {
    if (!error) return "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}
}  // namespace

NetworkError::NetworkError(Case c, std::string message) : std::runtime_error(std::move(message)), case_(c) {}

NetworkError NetworkError::badServerResponse(HTTP::StatusCode status, std::string body) {
    NetworkError error(Case::badServerResponse, "Server returned status code: " + std::to_string(rawValue(status)));
    error.status_ = status;
    error.body_ = std::move(body);
    return error;
}

NetworkError NetworkError::decodingError(std::exception_ptr underlying) {
    NetworkError error(Case::decodingError, "Failed to decode data: " + describe(underlying));
    // Moved only now, after describe() has read it for the message.
    error.underlying_ = std::move(underlying);
    return error;
}

NetworkError NetworkError::encodingError(std::exception_ptr underlying) {
    NetworkError error(Case::encodingError, "Failed to encode data: " + describe(underlying));
    error.underlying_ = std::move(underlying);
    return error;
}

NetworkError NetworkError::networkError(const URLError& underlying) {
    NetworkError error(Case::networkError, std::string("Network error: ") + underlying.what());
    error.urlError_ = underlying;
    // Kept a second time as an exception_ptr, so underlying() can be rethrown as in the coding
    // cases.
    error.underlying_ = std::make_exception_ptr(underlying);
    return error;
}

}  // namespace wirehaul
