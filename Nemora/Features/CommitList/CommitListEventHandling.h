#pragma once

#include <optional>
#include <string>

namespace nemora {

// What the commit list's git events do to its branch popover.
class CommitListEventHandling {
public:
    virtual ~CommitListEventHandling() = default;

    // Closes the popover unless it is pinned.
    virtual void clear() = 0;
    // Marks a finished push or pull on the chip of this branch or tag.
    virtual void queueSyncCompletionPulse(const std::optional<std::string>& branch) = 0;
    // Forgets a ref that was deleted.
    virtual void handleRefDeleted(const std::optional<std::string>& name) = 0;
};

}  // namespace nemora
