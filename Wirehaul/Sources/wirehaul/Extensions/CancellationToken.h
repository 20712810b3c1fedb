#pragma once

// The one token of the engine, the HTTP client and the application.
#include <base/CancellationError.h>
#include <base/CancellationRegistration.h>
#include <base/CancellationToken.h>

namespace wirehaul {

using ::base::CancellationError;
using ::base::CancellationRegistration;
using ::base::CancellationToken;

}  // namespace wirehaul
