#pragma once

namespace nemora {

// A local branch against its upstream.
enum class BranchSyncStatus { ahead, behind, diverged, synced, noRemote };

// A branch without an upstream can be pushed (to create one).
constexpr bool canPush(BranchSyncStatus status) {
    return status == BranchSyncStatus::ahead || status == BranchSyncStatus::diverged ||
           status == BranchSyncStatus::noRemote;
}

constexpr bool canPull(BranchSyncStatus status) {
    return status == BranchSyncStatus::behind || status == BranchSyncStatus::diverged;
}

}  // namespace nemora
