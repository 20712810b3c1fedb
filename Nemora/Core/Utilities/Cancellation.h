#pragma once

#include <base/CancellationError.h>
#include <base/CancellationToken.h>

#include <exception>

namespace nemora {

// One cancellation type crosses the engine, the HTTP client and the application.
using CancellationToken = ::base::CancellationToken;
using CancellationError = ::base::CancellationError;

// Whether a failure only means that the work was cancelled; such failures are
// never shown to the user. Looks through QUnhandledException.
bool isCancellation(const std::exception_ptr& error);

}  // namespace nemora
