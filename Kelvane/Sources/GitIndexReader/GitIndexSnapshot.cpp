/*
 * Packs the text of all entries into the table's one buffer and notes each path that occurs more
 * than once as conflicted.
 */
#include "GitIndexReader/GitIndexSnapshot.h"

namespace kelvane {

GitIndexSnapshot::GitIndexSnapshot(std::vector<IndexEntry> entries) {
    std::size_t bytes = 0;
    for (const IndexEntry& entry : entries) bytes += entry.path.size() + entry.sha1.size();
    std::string& buffer = entriesByPath.buffer();
    buffer.reserve(bytes);
    entriesByPath.reserve(entries.size());
    for (const IndexEntry& entry : entries) {
        const std::size_t pathOffset = buffer.size();
        buffer += entry.path;
        const std::size_t idOffset = buffer.size();
        buffer += entry.sha1;
        // False means the path was already there: the later entry has replaced the earlier one in
        // the table.
        if (!entriesByPath.add(pathOffset, entry.path.size(), idOffset, entry.sha1.size(), entry.fileMode)) {
            conflictedPaths.insert(entry.path);
        }
    }
}

}  // namespace kelvane
