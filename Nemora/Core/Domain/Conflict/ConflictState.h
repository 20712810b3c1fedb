#pragma once

#include <kelvane/Models/ConflictOperation.h>

#include <optional>
#include <string>

namespace nemora {

// What the rest of the window reads of a stopped merge, rebase, cherry-pick or
// revert: the conflict manager's state with the working tree's unmerged flag.
struct ConflictState {
    std::optional<kelvane::ConflictOperation> operation;
    bool hasUnmergedFiles = false;
    bool canContinue = false;
    std::optional<std::string> rebaseHeadName;
    std::optional<std::string> rebaseOnto;
    std::optional<std::string> theirsBranchName;

    // Unmerged files without an operation (a stash applied with conflicts)
    // count as well.
    bool isActive() const { return operation.has_value() || hasUnmergedFiles; }

    friend bool operator==(const ConflictState&, const ConflictState&) = default;
};

}  // namespace nemora
