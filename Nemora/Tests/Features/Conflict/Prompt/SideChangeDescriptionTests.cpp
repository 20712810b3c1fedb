/*
 * Covers the steps that turn two versions of a file into a short diff with placeholders for the
 * conflict blocks. Line operations come first, changed runs are index ranges over them, a run is
 * then matched to the block that covers it, and hunks are printed from the operations with some
 * context. The last test goes the whole way from two texts to the capped result. The inputs and
 * expected values use two ways of counting: lines in operations and headers start at 1, block
 * ranges at 0.
 */
#include "Features/Conflict/Prompt/SideChangeDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace side_change_description_tests {

using namespace nemora;

namespace {

using Kind = SideChangeDescription::Kind;
using Operation = SideChangeDescription::Operation;
using Block = SideChangeDescription::Block;
using Lines = std::vector<std::string>;

// The newline goes in front of every line but the first, so the text has no trailing newline, and
// an empty list gives an empty text.
std::string joined(const Lines& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

}  // namespace

// Only inputs with a single minimal difference: where several exist, which
// one the search picks is its own business.
TEST(SideChangeDescriptionTest, OperationsNumberLinesOnBothSidesAndRemoveBeforeAdding) {
    // The two numbers in an Operation are the positions in base and in side, from 1. Where a line
    // is missing on one side, the number there is that of the next line. When "b" is replaced by
    // "x", the removal is at 2, 2, and the addition is at 3, 2 because base has already moved past
    // "b".
    struct Case {
        const char* name;
        Lines base, side;
        std::vector<Operation> expected;
    };
    const Case cases[] = {
        {"replaced line",
         {"a", "b", "c"},
         {"a", "x", "c"},
         {{Kind::unchanged, "a", 1, 1}, {Kind::removed, "b", 2, 2}, {Kind::added, "x", 3, 2}, {Kind::unchanged, "c", 3, 3}}},
        {"inserted line", {"a", "c"}, {"a", "b", "c"},
         {{Kind::unchanged, "a", 1, 1}, {Kind::added, "b", 2, 2}, {Kind::unchanged, "c", 2, 3}}},
        {"removed last line", {"a", "b"}, {"a"}, {{Kind::unchanged, "a", 1, 1}, {Kind::removed, "b", 2, 2}}},
        {"from nothing", {}, {"a"}, {{Kind::added, "a", 1, 1}}},
        {"equal", {"a"}, {"a"}, {{Kind::unchanged, "a", 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SideChangeDescription::operations(c.base, c.side), c.expected);
    }
}

TEST(SideChangeDescriptionTest, RunsAreCoveredByTheBlockHoldingTheirAddedLines) {
    // base a b c d e f, side a X c Y e f
    const auto operations = SideChangeDescription::operations({"a", "b", "c", "d", "e", "f"}, {"a", "X", "c", "Y", "e", "f"});
    // Runs are half-open ranges of operation indexes, not of lines. The operations are a, -b, +X,
    // c, -d, +Y, e, f, so the changes sit at 1 to 2 and 4 to 5.
    const auto runs = SideChangeDescription::changedRuns(operations);
    ASSERT_EQ(runs, (std::vector<IndexRange>{{1, 3}, {4, 6}}));

    const std::vector<Block> blocks{{1, {0, 1}}, {2, {1, 2}}, {3, {1, 4}}};
    EXPECT_EQ(SideChangeDescription::block(runs[0], operations, blocks), (Block{2, {1, 2}}));
    EXPECT_EQ(SideChangeDescription::block(runs[1], operations, blocks), (Block{3, {1, 4}}));
    EXPECT_EQ(SideChangeDescription::block(runs[1], operations, {{1, {0, 3}}}), std::nullopt);

    // A run that only removes lines is covered by an empty block at its place.
    const auto removal = SideChangeDescription::operations({"a", "b", "c"}, {"a", "c"});
    // Removing "b" leaves the run at position 1 of the side without lines of its own. Block 1
    // starts there too but holds "c", so it does not match, while the empty range 1 to 1 does.
    const IndexRange run = SideChangeDescription::changedRuns(removal).at(0);
    EXPECT_EQ(SideChangeDescription::block(run, removal, {{1, {1, 2}}, {2, {1, 1}}}), (Block{2, {1, 1}}));
    EXPECT_EQ(SideChangeDescription::block(run, removal, {{1, {0, 0}}}), std::nullopt);
}

TEST(SideChangeDescriptionTest, HunksShowContextAndAPlaceholderForCoveredRuns) {
    Lines base;
    for (int n = 1; n <= 12; ++n) base.push_back("l" + std::to_string(n));
    Lines side = base;
    side[4] = "X";   // line 5 replaced
    side[10] = "Y";  // line 11 replaced

    struct Case {
        const char* name;
        // Context is the number of unchanged lines kept around a change. With 3, the lines after
        // l5 reach l8 and those before l11 start at l8, so both changes share one hunk. With 1
        // they stay apart. Headers give just the two start lines, without line counts.
        int context;
        std::vector<Block> blocks;
        Lines expected;
    };
    const Case cases[] = {
        {"two hunks",
         1,
         {},
         {"@@ -4 +4 @@", " l4", "-l5", "+X", " l6", "@@ -10 +10 @@", " l10", "-l11", "+Y", " l12"}},
        {"context joins them", 3, {},
         {"@@ -2 +2 @@", " l2", " l3", " l4", "-l5", "+X", " l6", " l7", " l8", " l9", " l10", "-l11", "+Y", " l12"}},
        {"a change inside block 2 is only its placeholder", 1, {{2, {10, 11}}},
         {"@@ -4 +4 @@", " l4", "-l5", "+X", " l6", "@@ -11 +11 @@", "[… conflict 2, shown below …]"}},
        // The context after a covered run follows it without a new header;
        // the uncovered run's context reaching into it is dropped.
        {"covered run inside another run's context", 6, {{1, {4, 5}}},
         {"@@ -5 +5 @@", "[… conflict 1, shown below …]", " l6", " l7", " l8", " l9", " l10", "-l11", "+Y",
          " l12"}},
    };
    // Computed once, since the cases differ only in context and blocks.
    const auto operations = SideChangeDescription::operations(base, side);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SideChangeDescription::hunks(operations, c.context, c.blocks), c.expected);
    }
}

TEST(SideChangeDescriptionTest, RenderDescribesOnlyRealChangesWithinTheCap) {
    EXPECT_EQ(SideChangeDescription::render("a\nb\n", "a\nb\n", 3, 8000, {}), std::nullopt);
    EXPECT_EQ(SideChangeDescription::render("a\nb\nc", "a\nB\nc", 3, 8000, {}), "@@ -1 +1 @@\n a\n-b\n+B\n c");
    // The side's version has the block's lines; the change is nothing but it.
    EXPECT_EQ(SideChangeDescription::render("a\nb\nc", "a\nB\nc", 3, 8000, {{1, {1, 2}}}),
              "@@ -2 +2 @@\n[… conflict 1, shown below …]");

    // All 200 lines differ, so the output starts with a long stretch of removals and is far over
    // the cap of 100.
    Lines base, side;
    for (int n = 0; n < 200; ++n) {
        base.push_back("base " + std::to_string(n));
        side.push_back("side " + std::to_string(n));
    }
    const auto cut = SideChangeDescription::render(joined(base), joined(side), 3, 100, {});
    ASSERT_TRUE(cut);
    // The cap falls right behind "-base 10": the header line takes 12 characters, the ten lines
    // from "-base 0" to "-base 9" take 8 each with their newlines, and "-base 10" adds the last 8.
    // The literal is written longer than needed and cut to the same length, and the note follows
    // outside the cap.
    EXPECT_EQ(*cut, std::string("@@ -1 +1 @@\n-base 0\n-base 1\n-base 2\n-base 3\n-base 4\n-base 5\n-base 6\n-base 7\n-base 8\n-base "
                     "9\n-base 10\n-base 11\n-b")
                        .substr(0, 100) +
                        "\n[… diff truncated …]");
}

}  // namespace side_change_description_tests
