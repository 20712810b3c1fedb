#include "GitIndexReader/GitIndexSnapshot.h"

namespace kelvane {

GitIndexSnapshot::GitIndexSnapshot(std::vector<IndexEntry> entries) {
    entriesByPath.reserve(entries.size());
    for (IndexEntry& entry : entries) {
        auto position = entriesByPath.find(entry.path);
        if (position == entriesByPath.end()) {
            std::string path = entry.path;
            entriesByPath.emplace(std::move(path), std::move(entry));
        } else {
            conflictedPaths.insert(entry.path);
            position->second = std::move(entry);
        }
    }
}

}  // namespace kelvane
