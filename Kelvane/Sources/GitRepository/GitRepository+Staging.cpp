/*
 * Answers the staging and unstaging requests, for whole files, hunks and single lines, by throwing
 * NotBuiltYet. The arguments are ignored, so even an empty list of paths throws. The index, the
 * caches and the event stream are untouched. The exception is a std::logic_error whose message
 * holds the operation's name, which tells a caller which request was refused.
 */
#include "GitRepository/GitRepository.h"

#include "GitRepository/NotBuiltYet.h"

namespace kelvane {

void GitRepository::stageFile(const std::string&) {
    throw NotBuiltYet("stageFile");
}

void GitRepository::stageFiles(const std::vector<std::string>&) {
    throw NotBuiltYet("stageFiles");
}

void GitRepository::stageAllFiles() {
    throw NotBuiltYet("stageAllFiles");
}

void GitRepository::unstageFile(const std::string&) {
    throw NotBuiltYet("unstageFile");
}

void GitRepository::unstageFiles(const std::vector<std::string>&) {
    throw NotBuiltYet("unstageFiles");
}

void GitRepository::unstageAllFiles() {
    throw NotBuiltYet("unstageAllFiles");
}

void GitRepository::stageHunk(const DiffHunk&, const WorkingTreeFile&) {
    throw NotBuiltYet("stageHunk");
}

void GitRepository::unstageHunk(const DiffHunk&, const WorkingTreeFile&) {
    throw NotBuiltYet("unstageHunk");
}

void GitRepository::stageLine(std::int64_t, std::optional<std::int64_t>, std::optional<std::int64_t>, const DiffHunk&, const WorkingTreeFile&) {
    throw NotBuiltYet("stageLine");
}

void GitRepository::unstageLine(std::int64_t, std::optional<std::int64_t>, std::optional<std::int64_t>, const DiffHunk&, const WorkingTreeFile&) {
    throw NotBuiltYet("unstageLine");
}

}  // namespace kelvane
