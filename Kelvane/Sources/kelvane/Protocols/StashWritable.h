#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class StashWritable {
public:
    virtual ~StashWritable() = default;

    virtual std::optional<std::string> stashPush(const std::optional<std::string>& message) = 0;
    // `stash` is the stash's commit, as the list showed it. Each acts only
    // while that commit is still a stash, whatever its position now, and
    // throws GitError stashGone otherwise, having changed nothing. An apply or
    // pop that stops on conflicts throws stashAppliedWithConflicts: git
    // applied the stash, and a pop kept it.
    virtual void stashPop(const std::string& stash) = 0;
    virtual void stashApply(const std::string& stash) = 0;
    virtual void stashDrop(const std::string& stash) = 0;
    virtual std::optional<std::string> stashFile(const std::string& path, const std::optional<std::string>& message) = 0;
    virtual std::optional<std::string> stashFiles(const std::vector<std::string>& paths,
                                                  const std::optional<std::string>& message) = 0;
    virtual void stashRestoreFile(const std::string& stash, const std::string& path) = 0;
    virtual void stashRestoreFiles(const std::string& stash, const std::vector<std::string>& paths) = 0;
};

}  // namespace kelvane
