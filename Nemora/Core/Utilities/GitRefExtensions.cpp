/*
 * Answers small questions about git refs by comparing their names as plain text, using only the
 * refs and lists passed in.
 */
#include "Core/Utilities/GitRefExtensions.h"

#include <string_view>

namespace nemora {

std::string shortName(const kelvane::GitRef& ref) {
    if (ref.type != kelvane::RefType::remoteBranch) return ref.name;
    const std::string& name = ref.name;
    // Split once at "/", skipping empty pieces in front (as for "/origin/x").
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '/') continue;
        if (i > start) {
            // "origin/feature/x" is cut at the first slash and gives "feature/x"; with nothing
            // after the slash, as in "origin/", the whole name stays.
            return i + 1 < name.size() ? name.substr(i + 1) : name;
        }
        start = i + 1;
    }
    return name;
}

bool namesSeveralRemotes(const std::vector<kelvane::GitRef>& remoteBranches) {
    std::optional<std::string_view> seen;
    for (const kelvane::GitRef& branch : remoteBranches) {
        const std::string_view name = branch.name;
        // Without a slash find returns npos, and substr then takes the whole name as the remote.
        const std::string_view remote = name.substr(0, name.find('/'));
        if (!seen) {
            seen = remote;
        } else if (*seen != remote) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> localBranchTip(const std::optional<kelvane::Branches>& branches, const std::string& name) {
    if (!branches) return std::nullopt;
    for (const kelvane::GitRef& branch : branches->local) {
        if (branch.name == name) return branch.hash;
    }
    return std::nullopt;
}

}  // namespace nemora
