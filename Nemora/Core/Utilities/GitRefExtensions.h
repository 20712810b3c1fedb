#pragma once

#include "Models/GitRef.h"

#include <string>

namespace nemora {

// A remote branch's name without its remote ("origin/main" -> "main"); every
// other ref keeps its name.
std::string shortName(const kelvane::GitRef& ref);

}  // namespace nemora
