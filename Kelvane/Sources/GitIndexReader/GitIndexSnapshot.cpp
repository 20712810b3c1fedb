#include "GitIndexReader/GitIndexSnapshot.h"

namespace kelvane {

GitIndexSnapshot::GitIndexSnapshot(const std::vector<IndexEntry>& entries) {
    entriesByPath.reserve(entries.size());
    for (const IndexEntry& entry : entries) {
        auto [position, inserted] = entriesByPath.try_emplace(entry.path, entry);
        if (!inserted) {
            conflictedPaths.insert(entry.path);
            position->second = entry;
        }
    }
}

}  // namespace kelvane
