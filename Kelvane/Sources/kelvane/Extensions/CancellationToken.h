#pragma once

// The one token of the engine, the HTTP client and the application.
#include <base/CancellationToken.h>

namespace kelvane {

using ::base::CancellationToken;

}  // namespace kelvane
