#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace nemora {

// What the working-tree model needs of the commit composer it owns: emptying
// the composition, the prefill after a stash conflict, and the two moments of
// a commit it follows. GUI thread.
class CommitComposing {
public:
    virtual ~CommitComposing() = default;

    virtual void clearComposition() = 0;
    virtual void prepopulateForStashConflictIfNeeded(bool isStashConflict,
                                                     const std::optional<QString>& stashMessage) = 0;
    // Called just before a commit runs, and when one did not succeed.
    virtual void setOnCommitStarted(std::function<void()> callback) = 0;
    virtual void setOnCommitFailed(std::function<void()> callback) = 0;
};

}  // namespace nemora
