// What the commit table is told when its rows change: rows put in, taken out
// and redrawn, so one new commit never resets a long table.
#include "Features/CommitList/CommitTableRowsChange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace commit_table_rows_change_tests {

using namespace nemora;
using kelvane::GitRef;
using kelvane::RefType;

namespace {

// One row per letter; a letter followed by "*" carries a branch chip.
std::vector<CommitTableRow> rows(const std::string& spec) {
    // For example "a*bc" gives three rows, a with a chip, then b and c without.
    std::vector<CommitTableRow> result;
    for (std::size_t i = 0; i < spec.size(); ++i) {
        // The star is no row of its own; it was already read by looking ahead from the letter
        // before it.
        if (spec[i] == '*') continue;
        auto commit = std::make_shared<kelvane::Commit>();
        commit->id = std::string(1, spec[i]);
        CommitTableRow row{commit, {}, false};
        // The chip has the same name on whichever row it sits, so "a*bc" turning into "ab*c" reads
        // as one branch moving from a to b. The length check keeps the look ahead inside the
        // string for the last letter.
        if (i + 1 < spec.size() && spec[i + 1] == '*') row.payload.refs.push_back(GitRef("b", commit->id, RefType::localBranch));
        result.push_back(std::move(row));
    }
    return result;
}

// Leaves the two row counts unset; the test fills them in from the parsed rows.
CommitTableRowsChange change(std::vector<IndexRange> removed, std::vector<IndexRange> inserted,
                             std::vector<IndexRange> updated) {
    CommitTableRowsChange result;
    result.removed = std::move(removed);
    result.inserted = std::move(inserted);
    result.updated = std::move(updated);
    return result;
}

}  // namespace

TEST(CommitTableRowsChangeTest, DescribesInsertionsRemovalsAndRedrawsOrFallsBackToAReset) {
    struct Case {
        const char* label;
        std::string before;
        std::string after;
        CommitTableRowsChange expected;
    };
    CommitTableRowsChange reset;
    reset.isReset = true;
    // Ranges run from the first row up to, but not including, the end, so {1, 2} is row 1 alone,
    // and neighbours are joined, as in {0, 2} for the moved branch. Removed rows are numbered in
    // the old list, inserted and updated ones in the new. From "a*bc" to "y*xabc" the old head a
    // lost its chip and is listed as {2, 3}, its new place. From "abcdef" to "adf", b and c go as
    // {1, 3} and e as {4, 5}.
    const std::vector<Case> cases{
        {"nothing changed", "abcd", "abcd", change({}, {}, {})},
        {"one row's chips changed", "abcd", "ab*cd", change({}, {}, {{1, 2}})},
        {"a branch moved between rows", "a*bc", "ab*c", change({}, {}, {{0, 2}})},
        {"one new commit in front", "abcd", "xabcd", change({}, {{0, 1}}, {})},
        {"two new commits, the old head's chip moved", "a*bc", "y*xabc", change({}, {{0, 2}}, {{2, 3}})},
        {"rows taken out", "abcdef", "adf", change({{1, 3}, {4, 5}}, {}, {})},
        {"an amend: the head replaced", "abcd", "xbcd", change({{0, 1}}, {{0, 1}}, {})},
        {"a search narrowing and widening", "abcdef", "bXe", change({{0, 1}, {2, 4}, {5, 6}}, {{1, 2}}, {})},
        {"first rows", "", "abc", change({}, {{0, 3}}, {})},
        {"all rows gone", "abc", "", change({{0, 3}}, {}, {})},
        {"reordered", "abcd", "abdc", reset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto expected = c.expected;
        const auto before = rows(c.before);
        const auto after = rows(c.after);
        // Counted from the parsed rows, since the text can be longer: "ab*cd" has five characters
        // but four rows. The reset case is compared with its counts as well.
        expected.previousCount = static_cast<int>(before.size());
        expected.count = static_cast<int>(after.size());
        EXPECT_EQ(CommitTableRowsChange::between(before, after), expected);
    }
}

TEST(CommitTableRowsChangeTest, RowsCompareTheirCommitByIdOnly) {
    auto before = rows("ab");
    auto after = rows("ab");
    // A separate commit with the same id and another title, so both pointer and contents differ
    // from the old row while the id agrees.
    auto retitled = std::make_shared<kelvane::Commit>(*after[0].commit);
    retitled->title = "another title";
    after[0].commit = retitled;
    EXPECT_TRUE(CommitTableRowsChange::between(before, after).isEmpty());
    // Unlike the title, this flag is part of the comparison. The result lists row 1 alone, so the
    // retitled row 0 still counts as unchanged.
    after[1].isCurrent = true;
    EXPECT_EQ(CommitTableRowsChange::between(before, after).updated, (std::vector<IndexRange>{{1, 2}}));
}

}  // namespace commit_table_rows_change_tests
