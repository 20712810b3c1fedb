#pragma once

#include <kelvane/GitCommand/GitError.h>

#include <optional>

namespace kelvane::testing {

// The case of the GitError that `operation` throws, or none when it throws nothing.
template <typename Operation>
std::optional<GitError::Case> errorOf(Operation&& operation) {
    try {
        operation();
    } catch (const GitError& error) {
        return error.kind();
    }
    return std::nullopt;
}

}  // namespace kelvane::testing
