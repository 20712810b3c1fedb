#pragma once

#include "Core/Domain/BranchSyncStatus.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace nemora {

// What the toolbar shows at one moment, read from the open repository, with
// the rules that turn it into enabled buttons, spinners and badges.
struct ToolbarState {
    bool isFetching = false;
    bool isPulling = false;
    bool isPushing = false;
    // An `origin` remote exists (any host or a path): remote work has
    // somewhere to go. git brings the credentials.
    bool hasOrigin = false;
    std::optional<std::string> currentBranchName;
    // Synced also with a detached HEAD or before the branches loaded.
    BranchSyncStatus syncStatus = BranchSyncStatus::synced;
    std::int64_t aheadCount = 0;
    std::int64_t behindCount = 0;
    std::optional<QString> undoActionName;
    std::optional<QString> redoActionName;

    // A fetch does not count.
    bool isSyncing() const { return isPushing || isPulling; }
    bool canPull() const { return nemora::canPull(syncStatus); }
    bool canPush() const { return nemora::canPush(syncStatus); }
    bool isAheadOfRemote() const { return syncStatus == BranchSyncStatus::ahead; }
    bool canUndo() const { return undoActionName.has_value(); }
    bool canRedo() const { return redoActionName.has_value(); }

    // Only one remote operation at a time from the toolbar, and none without
    // an origin.
    bool isFetchEnabled() const { return hasOrigin && !isSyncing() && !isFetching; }
    bool isPullEnabled() const { return hasOrigin && !isSyncing() && canPull(); }
    bool isPushEnabled() const { return hasOrigin && !isSyncing() && canPush(); }
    // None rather than zero: a diverged branch shows no push badge.
    std::optional<std::int64_t> pullBadge() const;
    std::optional<std::int64_t> pushBadge() const;

    friend bool operator==(const ToolbarState&, const ToolbarState&) = default;
};

}  // namespace nemora
