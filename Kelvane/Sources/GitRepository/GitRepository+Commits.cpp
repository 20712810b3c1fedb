/*
 * Each of these members for commits, HEAD and file lists throws NotBuiltYet with its own name and
 * ignores its arguments. An empty optional or list is therefore never returned, and commit leaves
 * the repository as it was.
 */
#include "GitRepository/GitRepository.h"

#include "GitRepository/NotBuiltYet.h"

namespace kelvane {

std::optional<Commit> GitRepository::getCommit(const std::string&) {
    throw NotBuiltYet("getCommit");
}

std::deque<Commit> GitRepository::getAllCommits(std::int64_t, const std::vector<std::string>&) {
    throw NotBuiltYet("getAllCommits");
}

std::optional<std::string> GitRepository::getHEAD() {
    throw NotBuiltYet("getHEAD");
}

std::optional<std::string> GitRepository::getHEADBranch() {
    throw NotBuiltYet("getHEADBranch");
}

CommittedFiles GitRepository::getCommittedFiles(const std::string&) {
    throw NotBuiltYet("getCommittedFiles");
}

CommittedFiles GitRepository::getStashedFiles(const std::string&) {
    throw NotBuiltYet("getStashedFiles");
}

void GitRepository::commit(const std::string&) {
    throw NotBuiltYet("commit");
}

}  // namespace kelvane
