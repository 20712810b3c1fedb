#pragma once

#include "Core/Domain/Conflict/ConflictHunkResolution.h"

#include <vector>

namespace nemora {

// What one resolution request brought back: at most one resolution per
// answer of the model, in its order.
struct ConflictResolveOutput {
    std::vector<ConflictHunkResolution> resolutions;

    friend bool operator==(const ConflictResolveOutput&, const ConflictResolveOutput&) = default;
};

}  // namespace nemora
