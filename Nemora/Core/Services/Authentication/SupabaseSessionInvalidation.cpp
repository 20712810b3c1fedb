/*
 * Decides whether a refresh failure ends the session by rethrowing the stored exception and
 * sorting it by type, then by status. A null pointer or an unknown exception keeps the session.
 */
#include "Core/Services/Authentication/SupabaseSessionInvalidation.h"

#include <wirehaul/Protocols/TokenProvidableError.h>
#include <wirehaul/Service/NetworkError.h>

namespace nemora {

bool invalidatesSupabaseSession(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const wirehaul::TokenProvidableError&) {
        return true;
    } catch (const wirehaul::NetworkError& networkError) {
        // The status is consulted for bad server responses alone; other network errors say nothing
        // about the session.
        if (networkError.kind() != wirehaul::NetworkError::Case::badServerResponse) return false;
        using wirehaul::HTTP::StatusCode;
        switch (networkError.statusCode()) {
        case StatusCode::badRequest:
        case StatusCode::unauthorized:
        case StatusCode::forbidden:
        case StatusCode::unprocessableEntity: return true;
        default: return false;
        }
    } catch (...) {
        return false;
    }
}

}  // namespace nemora
