#pragma once

#include <stdexcept>

namespace base {

// Thrown by an operation that stopped because its caller cancelled it.
// Presenters never show it; a cancelled HTTP call is never retried and never
// wrapped in a NetworkError.
class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("The operation was cancelled.") {}
};

}  // namespace base
