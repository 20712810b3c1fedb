#pragma once

#include <base/CancellationError.h>

namespace wirehaul {

using ::base::CancellationError;

}  // namespace wirehaul
