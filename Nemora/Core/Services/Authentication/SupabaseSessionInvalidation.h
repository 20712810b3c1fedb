#pragma once

#include <exception>

namespace nemora {

// Whether a failed refresh means the account backend no longer accepts the
// session: a missing token, or a rejection with status 400, 401, 403 or 422.
// Transport, decoding and encoding failures and every other status keep it.
bool invalidatesSupabaseSession(const std::exception_ptr& error);

}  // namespace nemora
