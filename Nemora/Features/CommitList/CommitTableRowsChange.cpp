/*
 * Compares two lists of commit rows by id and reports the difference as index ranges. A cheap
 * comparison runs first and settles lists whose old ids form the tail of the new list. Otherwise
 * one pass over the old list separates removed rows from kept ones, and a pass over the new list
 * finds insertions and walks the kept rows in step. The first kept row found out of order discards
 * the ranges collected so far and gives a reset.
 */
#include "Features/CommitList/CommitTableRowsChange.h"

#include <string_view>
#include <unordered_set>

namespace nemora {

namespace {

// Needs indexes in ascending order, as only the last range is looked at: 3, 4, 7 gives [3, 5) and
// [7, 8).
void append(std::vector<IndexRange>& ranges, int index) {
    if (!ranges.empty() && ranges.back().upperBound == index) {
        ++ranges.back().upperBound;
        return;
    }
    ranges.push_back(IndexRange{index, index + 1});
}

// The set holds views, not copies, so it is valid only while the ids they point at stay alive and
// unchanged.
std::unordered_set<std::string_view> idsOf(const std::vector<CommitTableRow>& rows) {
    std::unordered_set<std::string_view> ids;
    ids.reserve(rows.size());
    for (const CommitTableRow& row : rows) ids.insert(row.id());
    return ids;
}

// Whether `current` from `offset` on has exactly the ids of `previous`.
bool sameIdsFrom(const std::vector<CommitTableRow>& previous, const std::vector<CommitTableRow>& current,
                 std::size_t offset) {
    // The subtraction is unsigned, so `offset` must not exceed the size of `current`.
    if (current.size() - offset != previous.size()) return false;
    for (std::size_t i = 0; i < previous.size(); ++i) {
        if (previous[i].id() != current[i + offset].id()) return false;
    }
    return true;
}

}  // namespace

CommitTableRowsChange CommitTableRowsChange::between(const std::vector<CommitTableRow>& previous,
                                                     const std::vector<CommitTableRow>& current) {
    CommitTableRowsChange change;
    change.previousCount = static_cast<int>(previous.size());
    change.count = static_cast<int>(current.size());

    // The usual cases without hashing: the same rows with other display
    // data, and new commits in front.
    if (current.size() >= previous.size()) {
        // With 3 old and 5 new rows `front` is 2: old row 0 is compared with new row 2, and [0, 2)
        // is inserted.
        const std::size_t front = current.size() - previous.size();
        if (sameIdsFrom(previous, current, front)) {
            if (front > 0) change.inserted.push_back(IndexRange{0, static_cast<int>(front)});
            for (std::size_t i = 0; i < previous.size(); ++i) {
                if (!(previous[i] == current[i + front])) append(change.updated, static_cast<int>(i + front));
            }
            return change;
        }
    }

    const auto currentIds = idsOf(current);
    const auto previousIds = idsOf(previous);
    std::vector<int> kept;
    kept.reserve(previous.size());
    for (std::size_t i = 0; i < previous.size(); ++i) {
        if (currentIds.contains(previous[i].id())) {
            kept.push_back(static_cast<int>(i));
        } else {
            append(change.removed, static_cast<int>(i));
        }
    }
    std::size_t next = 0;
    for (std::size_t j = 0; j < current.size(); ++j) {
        if (!previousIds.contains(current[j].id())) {
            append(change.inserted, static_cast<int>(j));
            continue;
        }
        // Rows kept must keep their order; anything else is a reset.
        if (next >= kept.size() || previous[static_cast<std::size_t>(kept[next])].id() != current[j].id()) {
            return CommitTableRowsChange{true, change.previousCount, change.count, {}, {}, {}};
        }
        if (!(previous[static_cast<std::size_t>(kept[next])] == current[j])) append(change.updated, static_cast<int>(j));
        ++next;
    }
    // Reached with leftovers when an id occurs more often in the old list than in the new one.
    if (next != kept.size()) return CommitTableRowsChange{true, change.previousCount, change.count, {}, {}, {}};
    return change;
}

}  // namespace nemora
