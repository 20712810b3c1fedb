#pragma once

#include <kelvane/Extensions/OrderedDictionary.h>
#include <kelvane/Models/WorkingTreeFile.h>

#include <string>
#include <unordered_set>

namespace kelvane {

// The changed paths of a working tree in git's order, and which of them are
// conflicted. The conflicted set is always derived from the files.
class WorkingTreeStatus {
public:
    using Files = OrderedDictionary<std::string, WorkingTreeFile>;

    WorkingTreeStatus() = default;
    explicit WorkingTreeStatus(Files files);

    const Files& files() const { return files_; }
    const std::unordered_set<std::string>& conflictedFiles() const { return conflictedFiles_; }

private:
    Files files_;
    std::unordered_set<std::string> conflictedFiles_;
};

}  // namespace kelvane
