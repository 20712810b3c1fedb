/*
 * Abstract operations that create, apply, drop and partly restore stashes, addressed by their
 * position in the stash list, where 0 is the newest. Positions shift after a push, pop or drop, so
 * read the list again before using an old index.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class StashWritable {
public:
    virtual ~StashWritable() = default;

    // GitRepository returns the new stash's hash, and throws when there was nothing to stash.
    virtual std::optional<std::string> stashPush(const std::optional<std::string>& message) = 0;
    virtual void stashPop(std::int64_t index) = 0;
    virtual void stashApply(std::int64_t index) = 0;
    virtual void stashDrop(std::int64_t index) = 0;
    virtual std::optional<std::string> stashFile(const std::string& path, const std::optional<std::string>& message) = 0;
    virtual std::optional<std::string> stashFiles(const std::vector<std::string>& paths,
                                                  const std::optional<std::string>& message) = 0;
    virtual void stashRestoreFile(std::int64_t index, const std::string& path) = 0;
    virtual void stashRestoreFiles(std::int64_t index, const std::vector<std::string>& paths) = 0;
};

}  // namespace kelvane
