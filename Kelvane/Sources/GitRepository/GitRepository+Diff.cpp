/*
 * Answers the diff, line count and file content requests of GitRepository by throwing NotBuiltYet
 * with the operation's name, before any git command runs. NotBuiltYet is a std::logic_error and
 * not a GitError, so a handler for GitError alone lets it through.
 */
#include "GitRepository/GitRepository.h"

#include "GitRepository/NotBuiltYet.h"

namespace kelvane {

std::vector<DiffHunk> GitRepository::getFileDiff(const std::string&, const std::string&) {
    throw NotBuiltYet("getFileDiff");
}

std::vector<DiffHunk> GitRepository::getUnstagedDiff(const WorkingTreeFile&) {
    throw NotBuiltYet("getUnstagedDiff");
}

std::vector<DiffHunk> GitRepository::getStagedDiff(const WorkingTreeFile&) {
    throw NotBuiltYet("getStagedDiff");
}

std::string GitRepository::getRawStagedDiff() {
    throw NotBuiltYet("getRawStagedDiff");
}

LineStats GitRepository::getLineStats(const std::optional<std::string>&) {
    throw NotBuiltYet("getLineStats");
}

std::string GitRepository::getFileContent(const std::string&, const std::string&) {
    throw NotBuiltYet("getFileContent");
}

}  // namespace kelvane
