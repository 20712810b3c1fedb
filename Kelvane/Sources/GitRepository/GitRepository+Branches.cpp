/*
 * Each of these branch members throws NotBuiltYet with its own name before doing anything else, so
 * a caller gets an exception rather than an empty result, and no git command is run.
 */
#include "GitRepository/GitRepository.h"

#include "GitRepository/NotBuiltYet.h"

namespace kelvane {

Branches GitRepository::getBranches() {
    throw NotBuiltYet("getBranches");
}

std::optional<Upstream> GitRepository::getUpstream(const std::optional<std::string>&) {
    throw NotBuiltYet("getUpstream");
}

AheadBehind GitRepository::getAheadBehind(const std::string&, const std::string&) {
    throw NotBuiltYet("getAheadBehind");
}

std::unordered_map<std::string, BranchSyncState> GitRepository::getBranchSyncState() {
    throw NotBuiltYet("getBranchSyncState");
}

void GitRepository::checkoutBranch(const std::string&, bool) {
    throw NotBuiltYet("checkoutBranch");
}

void GitRepository::deleteBranch(const std::string&, bool) {
    throw NotBuiltYet("deleteBranch");
}

}  // namespace kelvane
