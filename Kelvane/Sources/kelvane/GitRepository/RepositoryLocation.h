#pragma once

#include <filesystem>
#include <optional>

namespace kelvane {

// Where one repository's git runs: the top of its work tree, and its git
// folder where git would not find that repository from the top by itself (a
// repository whose core.worktree names another folder).
struct RepositoryLocation {
    std::filesystem::path workTree;
    std::optional<std::filesystem::path> gitDirectory;

    friend bool operator==(const RepositoryLocation&, const RepositoryLocation&) = default;
};

}  // namespace kelvane
