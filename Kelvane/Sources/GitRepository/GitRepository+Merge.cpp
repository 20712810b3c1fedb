/*
 * Answers merge, rebase, cherry-pick, revert and reset requests by throwing NotBuiltYet at once.
 * No command runs and no event is sent, so the repository is left as it was when the exception
 * reaches the caller.
 */
#include "GitRepository/GitRepository.h"

#include "GitRepository/NotBuiltYet.h"

namespace kelvane {

void GitRepository::merge(const std::string&, bool) {
    throw NotBuiltYet("merge");
}

void GitRepository::rebase(const std::optional<std::string>&, const std::string&) {
    throw NotBuiltYet("rebase");
}

void GitRepository::cherryPick(const std::string&) {
    throw NotBuiltYet("cherryPick");
}

void GitRepository::revertCommit(const std::string&) {
    throw NotBuiltYet("revertCommit");
}

void GitRepository::revertHunk(const DiffHunk&, const std::string&) {
    throw NotBuiltYet("revertHunk");
}

void GitRepository::reset(const std::string&, ResetMode) {
    throw NotBuiltYet("reset");
}

}  // namespace kelvane
