#pragma once

#include <base/CancellationError.h>

namespace kelvane {

using ::base::CancellationError;

}  // namespace kelvane
