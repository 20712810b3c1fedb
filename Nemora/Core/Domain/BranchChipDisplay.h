#pragma once

#include <kelvane/Models/GitRef.h>

#include <string>

namespace nemora {

// One ref chip of a commit row; `isSynced` says the ref is in step with the
// remote (a local branch level with its upstream, a tag that `origin` has).
struct BranchChipDisplay {
    kelvane::GitRef ref;
    bool isSynced = false;

    const std::string& id() const { return ref.name; }

    friend bool operator==(const BranchChipDisplay&, const BranchChipDisplay&) = default;
};

}  // namespace nemora
