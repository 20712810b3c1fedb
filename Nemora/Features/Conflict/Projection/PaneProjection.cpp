/*
 * Keeps a pane's rows and its hunk ranges in agreement while rows are appended or one hunk's rows
 * are swapped, and derives the segment layout from the two. The ranges have to stay ascending and
 * disjoint in the dictionary's order: the layout walks them once from the top, and a replacement
 * shifts only the entries after its own. Ranges are half-open, so a hunk without rows still has a
 * position.
 */
#include "Features/Conflict/Projection/PaneProjection.h"

#include <algorithm>
#include <iterator>

namespace nemora {

std::vector<HunkSegment> PaneProjection::hunkSegments() const {
    std::vector<HunkSegment> segments;
    // Each hunk brings at most one gap before it, and one more may follow the last: 2n + 1
    // segments.
    segments.reserve(hunkRanges.size() * 2 + 1);
    int position = 0;
    for (const auto& [hunkID, range] : hunkRanges) {
        if (range.lowerBound > position) segments.push_back({std::nullopt, {position, range.lowerBound}});
        segments.push_back({hunkID, range});
        position = range.upperBound;
    }
    const int rowCount = static_cast<int>(rows.size());
    if (position < rowCount) segments.push_back({std::nullopt, {position, rowCount}});
    return segments;
}

void PaneProjection::append(std::vector<ConflictRow> hunkRows, int hunkID) {
    const int start = static_cast<int>(rows.size());
    rows.insert(rows.end(), std::make_move_iterator(hunkRows.begin()), std::make_move_iterator(hunkRows.end()));
    hunkRanges.insertOrAssign(hunkID, IndexRange{start, static_cast<int>(rows.size())});
}

void PaneProjection::replaceRows(int hunkID, std::vector<ConflictRow> hunkRows) {
    const auto position = hunkRanges.position(hunkID);
    if (!position) return;
    const IndexRange old = hunkRanges[*position].second;
    const int count = static_cast<int>(hunkRows.size());
    const int delta = count - old.count();

    // Rows are overwritten in place as far as both versions reach, and only the difference is
    // inserted or erased: going from 3 rows to 5 moves 3, inserts 2 and gives a delta of 2.
    const auto first = rows.begin() + old.lowerBound;
    const int kept = std::min(count, old.count());
    std::move(hunkRows.begin(), hunkRows.begin() + kept, first);
    if (delta > 0) {
        rows.insert(first + kept, std::make_move_iterator(hunkRows.begin() + kept),
                    std::make_move_iterator(hunkRows.end()));
    } else if (delta < 0) {
        rows.erase(first + kept, first + old.count());
    }

    const IndexRange updated{old.lowerBound, old.lowerBound + count};
    hunkRanges.valueAt(*position) = updated;
    rowChange = PaneRowChange{updated, delta};
    if (delta == 0) return;
    // With a delta of 2, a later range 10..12 becomes 12..14; without this it would point at the
    // wrong rows.
    for (std::size_t later = *position + 1; later < hunkRanges.size(); ++later) {
        IndexRange& range = hunkRanges.valueAt(later);
        range = range.shifted(delta);
    }
}

}  // namespace nemora
