#include "GitRepository/GitRepository.h"

#include "GitRepository/NotBuiltYet.h"

namespace kelvane {

std::vector<Stash> GitRepository::getStashes() {
    throw NotBuiltYet("getStashes");
}

std::optional<std::string> GitRepository::stashPush(const std::optional<std::string>&) {
    throw NotBuiltYet("stashPush");
}

void GitRepository::stashPop(std::int64_t) {
    throw NotBuiltYet("stashPop");
}

void GitRepository::stashApply(std::int64_t) {
    throw NotBuiltYet("stashApply");
}

void GitRepository::stashDrop(std::int64_t) {
    throw NotBuiltYet("stashDrop");
}

std::optional<std::string> GitRepository::stashFile(const std::string&, const std::optional<std::string>&) {
    throw NotBuiltYet("stashFile");
}

std::optional<std::string> GitRepository::stashFiles(const std::vector<std::string>&, const std::optional<std::string>&) {
    throw NotBuiltYet("stashFiles");
}

void GitRepository::stashRestoreFile(std::int64_t, const std::string&) {
    throw NotBuiltYet("stashRestoreFile");
}

void GitRepository::stashRestoreFiles(std::int64_t, const std::vector<std::string>&) {
    throw NotBuiltYet("stashRestoreFiles");
}

}  // namespace kelvane
