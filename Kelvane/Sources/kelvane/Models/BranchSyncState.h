#pragma once

#include <kelvane/Models/AheadBehind.h>
#include <kelvane/Models/Upstream.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace kelvane {

// How one local branch stands against the remote branch it tracks.
struct BranchSyncState {
    Upstream upstream;
    AheadBehind aheadBehind;

    // Reads the whole tracking listing of for-each-ref (ref name, upstream
    // remote, upstream ref and track text, NUL-separated, one branch a line)
    // into states by local branch short name. Branches that track nothing,
    // track a local branch, or whose upstream is gone are absent.
    static std::unordered_map<std::string, BranchSyncState> parse(std::string_view output);

    // Reads one track text such as "[ahead 2, behind 3]"; empty gives (0, 0).
    static AheadBehind parseTrack(std::string_view track);

    friend bool operator==(const BranchSyncState&, const BranchSyncState&) = default;
};

}  // namespace kelvane
