#pragma once

#include <stdexcept>

namespace wirehaul {

// Thrown by a call that stopped because its caller cancelled it. A cancelled
// call is never retried and never wrapped in a NetworkError.
class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("The operation was cancelled.") {}
};

}  // namespace wirehaul
