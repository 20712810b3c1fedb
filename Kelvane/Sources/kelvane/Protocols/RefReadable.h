#pragma once

#include <base/CancellationToken.h>
#include <kelvane/RefReader/RefsByCommit.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace kelvane {

class RefReadable {
public:
    virtual ~RefReadable() = default;

    virtual RefsByCommit getRefs() = 0;
    // Cancelling `token` kills git and throws base::CancellationError.
    virtual std::unordered_set<std::string> getRemoteTagNames(
        const std::string& remote, const base::CancellationToken& token = base::CancellationToken::none()) = 0;
    // The object refs/tags/<name> holds, unpeeled: the tag object of an
    // annotated tag, the commit of a lightweight one; none without the tag.
    virtual std::optional<std::string> getTagObject(const std::string& name) = 0;
    // The commit `revision` names at this moment, read from git past every
    // cache (what a safety check needs); none when it names nothing.
    virtual std::optional<std::string> resolveCommit(const std::string& revision) = 0;
    // Forgets the cached HEAD, refs, stash list and index listing. Only the
    // engine's own operations drop them otherwise, so call this before
    // reading after git ran outside (a commit in a terminal).
    virtual void dropCachedRefs() = 0;
};

}  // namespace kelvane
