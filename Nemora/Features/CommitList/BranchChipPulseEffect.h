#pragma once

#include "Features/CommitList/BranchChipPulseRequest.h"

#include <QRectF>

namespace nemora {

// A pulse to draw: the request and the global frame of the chip it covers.
struct BranchChipPulseEffect {
    BranchChipPulseRequest request;
    QRectF frame;

    friend bool operator==(const BranchChipPulseEffect&, const BranchChipPulseEffect&) = default;
};

}  // namespace nemora
