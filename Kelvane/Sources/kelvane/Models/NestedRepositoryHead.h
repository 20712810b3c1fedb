#pragma once

#include <optional>
#include <string>

namespace kelvane {

// Where the HEAD of a repository checked out inside the work tree (a
// submodule) stands: its commit, and its branch unless detached.
struct NestedRepositoryHead {
    std::string commit;
    std::optional<std::string> branch;  // "refs/heads/..."

    friend bool operator==(const NestedRepositoryHead&, const NestedRepositoryHead&) = default;
};

}  // namespace kelvane
