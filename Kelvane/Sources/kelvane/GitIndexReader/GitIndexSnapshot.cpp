/*
 * Copies each listed path and id into the table's text and adds a record over them; when `add`
 * reports the path as already present, it becomes conflicted.
 */
#include <kelvane/GitIndexReader/GitIndexSnapshot.h>

namespace kelvane {

GitIndexSnapshot::GitIndexSnapshot(std::vector<IndexEntry> entries) {
    entriesByPath.reserve(entries.size());
    for (const IndexEntry& entry : entries) {
        const std::size_t pathOffset = entriesByPath.appendText(entry.path);
        const std::size_t idOffset = entriesByPath.appendText(entry.sha1);
        if (!entriesByPath.add(pathOffset, entry.path.size(), idOffset, entry.sha1.size(), entry.fileMode)) {
            conflictedPaths.insert(entry.path);
        }
    }
}

}  // namespace kelvane
