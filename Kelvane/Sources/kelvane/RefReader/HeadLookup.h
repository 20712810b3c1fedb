#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kelvane {

// Resolves HEAD from the files of a git folder, without starting git.
class HeadLookup {
public:
    // The commit id HEAD names, or "unborn <ref>" for a branch without
    // commits. None when the folder uses a form this reader does not follow
    // (a linked work tree's shared folder, a ref table, a chain of symbolic
    // refs) or a file cannot be read.
    static std::optional<std::string> resolvedHead(const std::filesystem::path& gitDirectory);
};

}  // namespace kelvane
