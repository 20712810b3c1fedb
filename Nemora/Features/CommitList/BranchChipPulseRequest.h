#pragma once

#include <string>

namespace nemora {

// One acknowledgement pulse over a branch's chip; `id` grows with every pulse,
// so the same branch pulsing twice is two requests.
struct BranchChipPulseRequest {
    enum class Kind { syncCompleted };

    int id = 0;
    std::string branch;
    Kind kind = Kind::syncCompleted;

    friend bool operator==(const BranchChipPulseRequest&, const BranchChipPulseRequest&) = default;
};

}  // namespace nemora
