#pragma once

#include <kelvane/Models/AheadBehind.h>
#include <kelvane/Models/BranchSyncState.h>
#include <kelvane/Models/Branches.h>
#include <kelvane/Models/Upstream.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvane {

class BranchReadable {
public:
    virtual ~BranchReadable() = default;

    virtual Branches getBranches() = 0;
    // The upstream of `branch`, or of the current branch when none is given.
    virtual std::optional<Upstream> getUpstream(const std::optional<std::string>& branch) = 0;
    virtual AheadBehind getAheadBehind(const std::string& local, const std::string& upstream) = 0;
    virtual std::unordered_map<std::string, BranchSyncState> getBranchSyncState() = 0;
};

}  // namespace kelvane
