/*
 * Takes over the changed files and works out the conflicted paths once, at construction.
 */
#include <kelvane/Models/WorkingTreeStatus.h>

namespace kelvane {

namespace {

bool isConflicted(const std::optional<GitChangeType>& change) {
    return change && change->is(GitChangeType::Case::conflicted);
}

}  // namespace

WorkingTreeStatus::WorkingTreeStatus(Files files) : files_(std::move(files)) {
    for (const auto& [path, file] : files_) {
        // A conflict on either side is enough to list the path.
        if (isConflicted(file.staged()) || isConflicted(file.unstaged())) conflictedFiles_.insert(path);
    }
}

}  // namespace kelvane
