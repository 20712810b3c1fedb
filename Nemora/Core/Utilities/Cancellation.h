#pragma once

#include "Extensions/CancellationError.h"
#include "Extensions/CancellationToken.h"

#include <exception>

namespace nemora {

// One cancellation type crosses the engine, the HTTP client and the application.
using CancellationToken = kelvane::CancellationToken;
using CancellationError = kelvane::CancellationError;

// Whether a failure only means that the work was cancelled; such failures are
// never shown to the user. Looks through QUnhandledException.
bool isCancellation(const std::exception_ptr& error);

}  // namespace nemora
