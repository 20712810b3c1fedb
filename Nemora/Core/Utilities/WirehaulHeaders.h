#pragma once

// Kelvane and Wirehaul both ship "Extensions/CancellationToken.h" and
// "Extensions/CancellationError.h", and the application's include path finds
// Kelvane's first. Wirehaul's are therefore included here by their location;
// include this before any Wirehaul header that uses its cancellation token.
#include "../../../Wirehaul/Sources/Extensions/CancellationError.h"
#include "../../../Wirehaul/Sources/Extensions/CancellationToken.h"
