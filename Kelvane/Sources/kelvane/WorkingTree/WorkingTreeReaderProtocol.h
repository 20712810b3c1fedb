#pragma once

#include <base/CancellationToken.h>
#include <kelvane/GitIndexReader/GitIndexSnapshot.h>
#include <kelvane/Models/WorkingTreeStatus.h>

#include <memory>
#include <optional>
#include <string>

namespace kelvane {

// Working-tree state of one repository: the status, and the index snapshot
// served from the repository's cache until an index change drops it.
class WorkingTreeReaderProtocol {
public:
    virtual ~WorkingTreeReaderProtocol() = default;

    // The index as git lists it; shared, since it is also what the cache holds.
    virtual std::shared_ptr<const GitIndexSnapshot> indexSnapshot(const base::CancellationToken& token) = 0;
    // Whether the index has an entry at `path`: the cached snapshot answers
    // when there is one, else a lookup of that one path.
    virtual bool indexContains(const std::string& path, const base::CancellationToken& token) {
        auto snapshot = indexSnapshot(token);
        return snapshot && snapshot->contains(path);
    }
    // The index entry at `path` (its last stage when conflicted), found the
    // same way as `indexContains`. Throws GitError::workingTreeStatusFailed
    // when git cannot list the index.
    virtual std::optional<IndexEntry> indexEntry(const std::string& path, const base::CancellationToken& token) {
        auto snapshot = indexSnapshot(token);
        if (!snapshot || !snapshot->contains(path)) return std::nullopt;
        return snapshot->entriesByPath.at(path);
    }
    // Throws GitError::workingTreeStatusFailed when git's status fails. Never cached.
    virtual WorkingTreeStatus workingTreeStatus(const base::CancellationToken& token) = 0;
    // Drops the cached snapshot; called after anything that may change the index or HEAD.
    virtual void invalidateIndexCache() = 0;

    std::shared_ptr<const GitIndexSnapshot> indexSnapshot() { return indexSnapshot(base::CancellationToken::none()); }
    bool indexContains(const std::string& path) { return indexContains(path, base::CancellationToken::none()); }
    std::optional<IndexEntry> indexEntry(const std::string& path) { return indexEntry(path, base::CancellationToken::none()); }
    WorkingTreeStatus workingTreeStatus() { return workingTreeStatus(base::CancellationToken::none()); }
};

}  // namespace kelvane
