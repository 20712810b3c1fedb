/*
 * Decides which chips a ref operation concerns, hides or moves to the front, purely from its kind
 * and ref name. The chip rule falls back on the ref rule except for remote branch deletions.
 */
#include "Features/CommitList/BranchChipOperationEffect.h"

#include "Core/Utilities/GitRefExtensions.h"

namespace nemora {

using kelvane::GitRef;
using kelvane::RefType;

// Accepts a remote branch with or without its remote: "feature" and "origin/feature" both match
// origin/feature.
bool BranchChipOperationEffect::matchesName(const GitRef& ref) const {
    const std::string candidate = ref.type == RefType::remoteBranch ? shortName(ref) : ref.name;
    return candidate == refName || ref.name == refName;
}

bool BranchChipOperationEffect::matches(const GitRef& ref) const {
    switch (kind.kase) {
    case Kind::Case::sync: return ref.type == RefType::localBranch && matchesName(ref);
    // Tags pass here as well as local branches, by exact name.
    case Kind::Case::deleteLocal: return ref.type != RefType::remoteBranch && ref.name == refName;
    case Kind::Case::remote:
        if (kind.refKind == RemoteRefKind::branch) return ref.type == RefType::remoteBranch && matchesName(ref);
        return ref.type == RefType::tag && matchesName(ref);
    }
    return false;
}

bool BranchChipOperationEffect::matches(const BranchChipDisplay& chip) const {
    // Kind equality also compares action and refKind, so a push of the same branch still takes the
    // ref rule.
    if (kind != Kind::remote(RemoteRefAction::delete_, RemoteRefKind::branch)) return matches(chip.ref);
    switch (chip.ref.type) {
    case RefType::remoteBranch: return matchesName(chip.ref);
    case RefType::localBranch: return chip.isSynced && matchesName(chip.ref);
    default: return false;
    }
}

// Compares the short name only, so a sync of "feature" hides that branch's chip for every remote.
bool BranchChipOperationEffect::hides(const GitRef& ref) const {
    return kind.kase == Kind::Case::sync && ref.type == RefType::remoteBranch && shortName(ref) == refName;
}

bool BranchChipOperationEffect::prioritizes(const GitRef& ref) const {
    return kind.kase == Kind::Case::deleteLocal && matches(ref);
}

bool BranchChipOperationEffect::isDelete() const {
    return kind.kase == Kind::Case::deleteLocal ||
           (kind.kase == Kind::Case::remote && kind.action == RemoteRefAction::delete_);
}

}  // namespace nemora
