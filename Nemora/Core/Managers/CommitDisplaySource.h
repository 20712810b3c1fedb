#pragma once

#include <kelvane/Models/AheadBehind.h>
#include <kelvane/Models/Branches.h>
#include <kelvane/Models/Stash.h>
#include <kelvane/Models/Upstream.h>
#include <kelvane/RefReader/RefsByCommit.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nemora {

// The state of the ref, branch and stash managers that the commit display
// store reads; the repository context answers it from those managers.
class CommitDisplaySource {
public:
    using Upstreams = std::unordered_map<std::string, kelvane::Upstream>;
    using AheadBehindCounts = std::unordered_map<std::string, kelvane::AheadBehind>;

    virtual ~CommitDisplaySource() = default;

    virtual const kelvane::RefsByCommit& refsByCommit() const = 0;
    // Whether `origin` has a tag of this name (false until its names are known).
    virtual bool hasRemoteTag(const std::string& name) const = 0;
    virtual const std::optional<kelvane::Branches>& branches() const = 0;
    // Local branch name -> its upstream, only for upstreams that exist.
    virtual const Upstreams& upstreams() const = 0;
    // Local branch name -> counts; no entry when level with the upstream.
    virtual const AheadBehindCounts& aheadBehind() const = 0;
    // The commit is HEAD and no branch is current.
    virtual bool isDetachedHead(const std::string& commitId) const = 0;
    virtual const std::vector<kelvane::Stash>& stashes() const = 0;
    virtual bool isStashCommit(const std::string& commitId) const = 0;
};

}  // namespace nemora
