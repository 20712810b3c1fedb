#pragma once

#include <kelvane/GitIndexReader/IndexEntry.h>
#include <kelvane/GitIndexReader/IndexEntryTable.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace kelvane {

// The index at one moment: one entry per path, and the paths listed more
// than once (unresolved conflicts, one listing per stage).
struct GitIndexSnapshot {
    IndexEntryTable entriesByPath;
    std::unordered_set<std::string> conflictedPaths;

    GitIndexSnapshot() = default;
    // Entries in listing order; a later entry for a path replaces an earlier
    // one, so a conflicted path keeps its last stage.
    explicit GitIndexSnapshot(std::vector<IndexEntry> entries);
    GitIndexSnapshot(IndexEntryTable entries, std::unordered_set<std::string> conflicted)
        : entriesByPath(std::move(entries)), conflictedPaths(std::move(conflicted)) {}

    // The number of distinct paths.
    std::int64_t entryCount() const { return static_cast<std::int64_t>(entriesByPath.size()); }
    bool contains(const std::string& path) const { return entriesByPath.contains(path); }
    bool isConflicted(const std::string& path) const { return conflictedPaths.contains(path); }

    friend bool operator==(const GitIndexSnapshot&, const GitIndexSnapshot&) = default;
};

}  // namespace kelvane
