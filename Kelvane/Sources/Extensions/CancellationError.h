#pragma once

#include <stdexcept>

namespace kelvane {

// Thrown by an operation that stopped because its caller cancelled it.
// Presenters never show it.
class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("The operation was cancelled.") {}
};

}  // namespace kelvane
