#pragma once

#include <base/CancellationError.h>
#include <base/CancellationToken.h>

#include <exception>

namespace nemora {

// Whether a failure only means that the work was cancelled; such failures are
// never shown to the user. Looks through QUnhandledException.
bool isCancellation(const std::exception_ptr& error);

}  // namespace nemora
