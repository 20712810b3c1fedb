#pragma once

#include "Core/Utilities/IndexRange.h"
#include "Features/CommitList/CommitTableRow.h"

#include <vector>

namespace nemora {

// How the commit table's rows went from one list to the next, so that a
// table moves what moved instead of resetting every row: the rows taken out
// (ranges of the old list), then the rows put in (ranges of the new list),
// then the rows kept whose display changed (ranges of the new list). Rows
// that kept their place relative to each other are never removed and put
// back; a reordering is a reset.
struct CommitTableRowsChange {
    bool isReset = false;
    int previousCount = 0;
    int count = 0;
    // Ascending and disjoint.
    std::vector<IndexRange> removed;
    std::vector<IndexRange> inserted;
    std::vector<IndexRange> updated;

    bool isEmpty() const { return !isReset && removed.empty() && inserted.empty() && updated.empty(); }

    static CommitTableRowsChange between(const std::vector<CommitTableRow>& previous,
                                         const std::vector<CommitTableRow>& current);

    friend bool operator==(const CommitTableRowsChange&, const CommitTableRowsChange&) = default;
};

}  // namespace nemora
