#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nemora {

// A drop on a branch chip waiting for the user's choice in the drop menu.
struct BranchDropOperation {
    enum class Kind { branch, tag };

    // Fresh for every drop, so each drop presents its menu anew.
    std::uint64_t id = 0;
    Kind kind = Kind::branch;
    // The dragged branch name ("HEAD" for the detached HEAD), or the tag name.
    std::string source;
    // The name of the chip it was dropped on.
    std::string target;
    // What git is given for each side: the name itself, except that "HEAD"
    // stands for its commit. Merging or rebasing onto the word "HEAD" would
    // act on whatever the first checkout of the action left there.
    std::string sourceRevision;
    std::string targetRevision;
    // Merging into a remote branch or a detached HEAD would commit on a
    // detached HEAD with nothing to undo it: such targets offer rebase only.
    bool offersMerge = true;

    friend bool operator==(const BranchDropOperation&, const BranchDropOperation&) = default;
};

}  // namespace nemora
