#pragma once

#include <kelvane/Models/GitChangeType.h>

#include <optional>
#include <string>

namespace kelvane {

// One changed path of the working tree: what the index holds against HEAD
// (`staged`) and what the working file holds against the index (`unstaged`).
// For a rename or copy `path` is the new path.
class WorkingTreeFile {
public:
    WorkingTreeFile(std::string path, std::optional<GitChangeType> staged, std::optional<GitChangeType> unstaged)
        : path_(std::move(path)), staged_(std::move(staged)), unstaged_(std::move(unstaged)) {}

    const std::string& path() const { return path_; }
    const std::optional<GitChangeType>& staged() const { return staged_; }
    const std::optional<GitChangeType>& unstaged() const { return unstaged_; }

    bool hasChanges() const { return staged_.has_value() || unstaged_.has_value(); }
    bool isStaged() const { return staged_.has_value(); }
    bool isUnstaged() const { return unstaged_.has_value(); }

private:
    std::string path_;
    std::optional<GitChangeType> staged_;
    std::optional<GitChangeType> unstaged_;
};

}  // namespace kelvane
