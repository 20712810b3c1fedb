/*
 * Answers the merge base, file history and range diff requests by throwing NotBuiltYet, so callers
 * get an exception naming the operation and never an empty result.
 */
#include "GitRepository/GitRepository.h"

#include "GitRepository/NotBuiltYet.h"

namespace kelvane {

std::optional<std::string> GitRepository::mergeBase(const std::string&, const std::string&) {
    throw NotBuiltYet("mergeBase");
}

std::vector<Commit> GitRepository::fileHistory(const std::string&, const std::string&, std::int64_t) {
    throw NotBuiltYet("fileHistory");
}

std::vector<RangeDiffEntry> GitRepository::rangeDiff(const std::string&, const std::string&, const std::string&, std::optional<std::int64_t>, bool) {
    throw NotBuiltYet("rangeDiff");
}

}  // namespace kelvane
