#pragma once

#include <wirehaul/HTTP/StatusCode.h>

#include <exception>
#include <optional>

namespace nemora {

// The status of an HTTP client's bad-server-response error; nothing for any
// other error.
std::optional<wirehaul::HTTP::StatusCode> httpStatus(const std::exception_ptr& error);

// Whether the language-model backend turned the session away (401 or 403), so
// the user has to sign in again. 400 and 422 are ordinary failures here.
bool isSupabaseAuthRejection(const std::exception_ptr& error);

}  // namespace nemora
