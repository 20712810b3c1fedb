/*
 * Extracts an HTTP status from a stored exception by rethrowing it, and builds the sign-in-again
 * check on that result.
 */
#include "Core/Services/Backend/BackendErrorClassification.h"

#include <wirehaul/Service/NetworkError.h>

namespace nemora {

std::optional<wirehaul::HTTP::StatusCode> httpStatus(const std::exception_ptr& error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const wirehaul::NetworkError& networkError) {
        if (networkError.kind() != wirehaul::NetworkError::Case::badServerResponse) return std::nullopt;
        return networkError.statusCode();
    } catch (...) {
        return std::nullopt;
    }
}

bool isSupabaseAuthRejection(const std::exception_ptr& error) {
    const auto status = httpStatus(error);
    // An empty status equals neither code, so null errors and transport failures give false
    // without a separate test.
    return status == wirehaul::HTTP::StatusCode::unauthorized || status == wirehaul::HTTP::StatusCode::forbidden;
}

}  // namespace nemora
