#pragma once

#include "Core/Domain/BranchChipDisplay.h"
#include "Core/Domain/RemoteRefAction.h"
#include "Core/Domain/RemoteRefKind.h"

#include <kelvane/Models/GitRef.h>

#include <string>

namespace nemora {

// The running (or just finished) ref operation as the branch chips show it:
// which chips it concerns, which it hides and which it moves to the front.
struct BranchChipOperationEffect {
    struct Kind {
        enum class Case { remote, sync, deleteLocal };

        Case kase = Case::sync;
        // Meaningful only for `remote`; the other cases keep the defaults.
        RemoteRefAction action = RemoteRefAction::push;
        RemoteRefKind refKind = RemoteRefKind::branch;

        // A push or deletion on the remote of a branch or tag.
        static constexpr Kind remote(RemoteRefAction action, RemoteRefKind refKind) {
            return Kind{Case::remote, action, refKind};
        }
        // A push or pull of a branch.
        static constexpr Kind sync() { return Kind{Case::sync}; }
        static constexpr Kind deleteLocal() { return Kind{Case::deleteLocal}; }

        friend constexpr bool operator==(const Kind&, const Kind&) = default;
    };

    // For remote branches the name without the remote ("feature").
    std::string refName;
    Kind kind;
    // False once the operation finished but is still shown.
    bool isRunning = true;

    bool matches(const kelvane::GitRef& ref) const;
    // As for the ref, except that a remote branch deletion also concerns a
    // synced local chip, which stands for its remote branch.
    bool matches(const BranchChipDisplay& chip) const;
    // While a branch is pushed or pulled its remote-tracking chip goes and
    // the local chip carries the progress.
    bool hides(const kelvane::GitRef& ref) const;
    // A locally deleted ref is shown first.
    bool prioritizes(const kelvane::GitRef& ref) const;
    bool isDelete() const;

    friend bool operator==(const BranchChipOperationEffect&, const BranchChipOperationEffect&) = default;

private:
    bool matchesName(const kelvane::GitRef& ref) const;
};

}  // namespace nemora
