/*
 * Each badge is withheld while its own operation runs, and otherwise depends on the sync status,
 * not the count.
 */
#include "Features/Toolbar/ToolbarState.h"

namespace nemora {

std::optional<std::int64_t> ToolbarState::pullBadge() const {
    if (isPulling || !canPull()) return std::nullopt;
    return behindCount;
}

std::optional<std::int64_t> ToolbarState::pushBadge() const {
    if (isPushing || !isAheadOfRemote()) return std::nullopt;
    return aheadCount;
}

}  // namespace nemora
