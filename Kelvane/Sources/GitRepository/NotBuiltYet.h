#pragma once

#include <stdexcept>
#include <string>

namespace kelvane {

// Thrown by repository operations whose implementation has not landed yet.
class NotBuiltYet : public std::logic_error {
public:
    explicit NotBuiltYet(const std::string& operation)
        : std::logic_error("The operation '" + operation + "' is not available yet.") {}
};

}  // namespace kelvane
