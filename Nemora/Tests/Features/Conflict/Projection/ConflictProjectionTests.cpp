/*
 * Checks projections of small hand-written conflicts row by row, together with their hunk ranges,
 * segments and row changes. describe() turns rows into short strings, so an expected pane reads as
 * a list. A click goes to the selection first and then to the projection's update() with the same
 * hunk number, because update() reads the new choice from the selection. The patched panes are
 * compared with written-out rows and with a full build. The shared document() is parsed once and
 * stays constant, while selections and projections belong to a single test.
 */
#include "Features/Conflict/Projection/ConflictProjection.h"

#include "Core/Domain/Conflict/ConflictParser.h"
#include "Features/Conflict/Projection/ConflictProjectionBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace conflict_projection_tests {

using namespace nemora;

namespace {

constexpr auto ours = ConflictSide::ours;
constexpr auto theirs = ConflictSide::theirs;
using A = ConflictToggleAction;

// One row as text: "<line> <text>" for context; "[ ]" or "[x]", the line
// number, the text and "@hunk.line" (or "@hunk.empty") for hunk lines, with
// "+all" where the select-all box sits ("+all*" when it is checked); the
// tint letter and the text for output rows.
std::string describe(const ConflictRow& row) {
    // Context and hunk rows must have a line number, and hunk rows a toggle action as well; both
    // are dereferenced here without a check.
    switch (row.kind()) {
    case ConflictRow::Case::context: return std::to_string(*row.lineNumber()) + " " + row.text();
    case ConflictRow::Case::hunkLine: {
        const auto action = *row.toggleAction();
        std::string text = (row.isHunkSelected() ? "[x]" : "[ ]") + std::to_string(*row.lineNumber()) + " " +
                           row.text() + " @" + std::to_string(action.hunkID) + "." +
                           (action.kind == A::Case::empty ? "empty" : std::to_string(action.lineIndex));
        // The box has its own action, which must name the same hunk and side as the row's. A
        // failed expectation in this helper marks the calling test as failed but lets it go on.
        if (auto all = row.selectAllAction()) {
            EXPECT_EQ(all->hunkID, action.hunkID);
            EXPECT_EQ(all->side, action.side);
            text += all->kind == A::Case::all ? " +all" : " +empty";
            if (row.isAllHunkSelected()) text += "*";
        } else {
            // A row without the box must not report that its whole hunk is selected, or the state
            // would have nowhere to show.
            EXPECT_FALSE(row.isAllHunkSelected());
        }
        return text;
    }
    case ConflictRow::Case::outputLine: {
        // "-" is a row without a tint, and "S" takes whatever tint is left after the three named
        // ones.
        const auto tint = row.tint();
        const char* letter = !tint                               ? "-"
                             : *tint == ConflictRowTint::ours      ? "O"
                             : *tint == ConflictRowTint::theirs    ? "T"
                             : *tint == ConflictRowTint::unresolved ? "U"
                                                                    : "S";
        return std::string(letter) + " " + row.text();
    }
    }
    // Reached only for a kind outside the cases above; without it such a value would run off the
    // end of the function.
    return {};
}

std::vector<std::string> describe(const PaneProjection& pane) {
    std::vector<std::string> rows;
    for (const auto& row : pane.rows) rows.push_back(describe(row));
    return rows;
}

// Copies the ranges in their stored order, so a comparison checks order as well as content. Ranges
// exclude their upper bound: {1, 4} covers rows 1, 2 and 3.
std::vector<std::pair<int, IndexRange>> rangesOf(const PaneProjection& pane) {
    return {pane.hunkRanges.begin(), pane.hunkRanges.end()};
}

// Hunk 0 has lines on both sides and a base; ours deleted hunk 1's block;
// theirs deleted hunk 2's, which is the last thing in the file.
const ParsedConflictDocument& document() {
    // The parse result is a temporary, so its document is copied into a static. The returned
    // reference then stays valid for all tests.
    static const ParsedConflictDocument parsed =
        *ConflictParser::parseText("a\n"
                                   "<<<<<<< HEAD\no0\no1\no2\n||||||| base\nb0\n=======\nt0\nt1\n>>>>>>> t\n"
                                   "c\n"
                                   "<<<<<<< HEAD\n=======\nn0\n>>>>>>> t\n"
                                   "d\n"
                                   "<<<<<<< HEAD\nz\n=======\n>>>>>>> t",
                                   "a\no0\no1\no2\nc\nd\nz", "a\nt0\nt1\nc\nn0\nd")
             .document();
    return parsed;
}

}  // namespace

TEST(ConflictProjectionTest, BuildsTheThreePanesOfAFreshFile) {
    const ConflictProjection projection(document(), ConflictSelection(document()));
    const auto& panes = projection.panes;

    // The placeholder of an empty side sits just above the line at its
    // anchor, or last when the anchor is the end of the version.
    EXPECT_EQ(describe(panes.ours), (std::vector<std::string>{
                                        "1 a",
                                        "[ ]2 o0 @0.0",
                                        "[ ]3 o1 @0.1 +all",
                                        "[ ]4 o2 @0.2",
                                        "5 c",
                                        "[ ]6  @1.empty +empty",
                                        "6 d",
                                        "[ ]7 z @2.0 +all",
                                    }));
    // A placeholder takes the number of the line at its anchor, so in the ours pane it shares
    // number 6 with "d". Here theirs has six lines and hunk 2 is anchored at the end, which gives
    // number 7.
    EXPECT_EQ(describe(panes.theirs), (std::vector<std::string>{
                                          "1 a",
                                          "[ ]2 t0 @0.0",
                                          "[ ]3 t1 @0.1 +all",
                                          "4 c",
                                          "[ ]5 n0 @1.0 +all",
                                          "6 d",
                                          "[ ]7  @2.empty +empty",
                                      }));
    // Unresolved hunks show their base lines; without a base, no row.
    EXPECT_EQ(describe(panes.output), (std::vector<std::string>{"- a", "U b0", "- c", "- d"}));

    // A placeholder counts as a row, so hunk 1 spans {5, 6} although ours has no lines for it.
    EXPECT_EQ(rangesOf(panes.ours), (std::vector<std::pair<int, IndexRange>>{{0, {1, 4}}, {1, {5, 6}}, {2, {7, 8}}}));
    EXPECT_EQ(rangesOf(panes.theirs), (std::vector<std::pair<int, IndexRange>>{{0, {1, 3}}, {1, {4, 5}}, {2, {6, 7}}}));
    // Hunks 1 and 2 show no output yet but keep an empty range. It marks where their rows go once
    // something is chosen: {3, 3} before "d" and {4, 4} at the end.
    EXPECT_EQ(rangesOf(panes.output), (std::vector<std::pair<int, IndexRange>>{{0, {1, 2}}, {1, {3, 3}}, {2, {4, 4}}}));
    EXPECT_EQ(panes.output.hunkSegments(), (std::vector<HunkSegment>{{std::nullopt, {0, 1}},
                                                                      {0, {1, 2}},
                                                                      {std::nullopt, {2, 3}},
                                                                      {1, {3, 3}},
                                                                      {std::nullopt, {3, 4}},
                                                                      {2, {4, 4}}}));
    // The last hunk reaches the end of the pane, so no empty gap follows it.
    EXPECT_EQ(panes.theirs.hunkSegments().back(), (HunkSegment{2, {6, 7}}));
    // A row change describes a patch; a full build leaves it unset.
    for (ConflictPane pane : allConflictPanes) EXPECT_FALSE(projection.panes[pane].rowChange);
    for (ConflictSide side : allConflictSides) {
        for (const auto& row : projection.panes[conflictPane(side)].rows) {
            if (row.kind() == ConflictRow::Case::hunkLine) {
                EXPECT_EQ(row.side(), side);
            }
        }
    }
}

TEST(ConflictProjectionTest, AClickPatchesOnlyItsHunkAndMovesTheLaterOnes) {
    ConflictSelection selection(document());
    ConflictProjection projection(document(), selection);

    selection.apply(A::line(0, 1, ours), document());
    projection.update(0, document(), selection);
    selection.apply(A::line(0, 0, theirs), document());
    projection.update(0, document(), selection);

    const auto& panes = projection.panes;
    EXPECT_EQ(describe(panes.output), (std::vector<std::string>{"- a", "O o1", "T t0", "- c", "- d"}));
    // The row change covers the last update only. The first click replaced "b0" with "o1" and kept
    // four rows; the second added "t0", so the delta is 1 and the hunk now fills {1, 3}.
    EXPECT_EQ(panes.output.rowChange, (PaneRowChange{{1, 3}, 1}));
    // The empty ranges of the later hunks moved along by that delta, from {3, 3} to {4, 4} and
    // from {4, 4} to {5, 5}.
    EXPECT_EQ(rangesOf(panes.output), (std::vector<std::pair<int, IndexRange>>{{0, {1, 3}}, {1, {4, 4}}, {2, {5, 5}}}));
    // Ticking a box adds no rows to a side pane, so the delta is 0, yet the range still names the
    // hunk whose rows were rebuilt.
    EXPECT_EQ(panes.ours.rowChange, (PaneRowChange{{1, 4}, 0}));
    EXPECT_EQ(panes.theirs.rowChange, (PaneRowChange{{1, 3}, 0}));
    // The tick from the first click must survive the second update of the same hunk. One of three
    // lines is ticked, so the select-all box stays unchecked.
    EXPECT_EQ(describe(panes.ours)[2], "[x]3 o1 @0.1 +all");
    EXPECT_EQ(describe(panes.theirs)[1], "[x]2 t0 @0.0");

    // Choosing the empty ours side of hunk 1: both boxes of its placeholder
    // are checked and the output shows one empty row in the ours tint.
    selection.apply(A::empty(1, ours), document());
    projection.update(1, document(), selection);
    EXPECT_EQ(describe(panes.ours)[5], "[x]6  @1.empty +empty*");
    EXPECT_EQ(describe(panes.output), (std::vector<std::string>{"- a", "O o1", "T t0", "- c", "O ", "- d"}));
    // The hunk's range was the empty {4, 4} before this click, so its single new row gives {4, 5}
    // and a delta of 1.
    EXPECT_EQ(panes.output.rowChange, (PaneRowChange{{4, 5}, 1}));
    // The empty row exists in the pane only: the resolved text has no line between "c" and "d".
    // Hunk 2 is still undecided and is written back with its markers.
    EXPECT_EQ(selection.resolvedContent(document()).content, "a\no1\nt0\nc\nd\n<<<<<<< HEAD\nz\n=======\n>>>>>>> t");

    // Every line of a side ticked: the middle row's box is checked too.
    selection.apply(A::all(0, ours), document());
    projection.update(0, document(), selection);
    EXPECT_EQ(describe(panes.ours)[2], "[x]3 o1 @0.1 +all*");
    // Equality includes the row changes, which a fresh build does not have, so they are copied
    // over before comparing.
    EXPECT_EQ(projection, [&] {
        ConflictProjection fresh(document(), selection);
        for (ConflictPane pane : allConflictPanes) fresh.panes[pane].rowChange = projection.panes[pane].rowChange;
        return fresh;
    }());

    // A hunk the document lacks changes nothing, not even the row changes.
    const auto before = projection;
    projection.update(9, document(), selection);
    EXPECT_EQ(projection, before);
}

TEST(ConflictProjectionTest, PlaceholdersWithTheSameAnchorAndAVersionWithoutLines) {
    auto document = *ConflictParser::parseText("<<<<<<< HEAD\n=======\nx\n>>>>>>> t\n"
                                               "<<<<<<< HEAD\n=======\ny\n>>>>>>> t",
                                               "", "x\ny")
                         .document();
    // Neither hunk has ours lines and nothing stands before them, so both anchors are 0 and only
    // the hunk order can decide which placeholder comes first.
    ASSERT_EQ(document.hunks[0].oursAnchor, 0);
    ASSERT_EQ(document.hunks[1].oursAnchor, 0);
    const ConflictSelection selection(document);
    // An empty version text still counts as one empty line. It appears as the context row "1 "
    // after the placeholders, which take the same number.
    EXPECT_EQ(describe(ConflictProjection(document, selection).panes.ours),
              (std::vector<std::string>{"[ ]1  @0.empty +empty", "[ ]1  @1.empty +empty", "1 "}));

    // Emptying the list by hand gives a version with no lines at all, which parsing an empty text
    // does not. The hunks are untouched, so the selection made earlier still fits.
    document.oursLines.clear();
    const ConflictProjection projection(document, selection);
    EXPECT_EQ(describe(projection.panes.ours),
              (std::vector<std::string>{"[ ]1  @0.empty +empty", "[ ]1  @1.empty +empty"}));
    // Neighbouring hunks follow each other directly, with no empty gap between them.
    EXPECT_EQ(projection.panes.ours.hunkSegments(), (std::vector<HunkSegment>{{0, {0, 1}}, {1, {1, 2}}}));
    // A pane without rows has no segments, rather than one empty gap.
    EXPECT_TRUE(PaneProjection{}.hunkSegments().empty());
}

TEST(ConflictProjectionTest, ASelectAllBoxSitsOnTheMiddleRow) {
    for (int count = 1; count <= 5; ++count) {
        // The hunk is filled by hand with ours lines alone, since the builder is called directly
        // and needs no parsed document here.
        ConflictHunk hunk;
        hunk.oursLineTexts.assign(static_cast<std::size_t>(count), "l");
        const auto rows = ConflictProjectionBuilder::hunkRows(hunk, HunkSelection{}, ours);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // Integer division puts the box on index 0, 1, 1, 2 and 2 for one to five rows, so an
            // even count uses the lower of the two middle rows.
            EXPECT_EQ(rows[static_cast<std::size_t>(i)].selectAllAction().has_value(), i == count / 2) << count;
        }
    }
}

TEST(ConflictProjectionTest, ASectionNotFoundInItsVersionHasNoRowsThere) {
    // Ours has "else" where the section has "lost", so the section has no place in that version.
    const auto document = *ConflictParser::parseText("a\n<<<<<<< HEAD\nlost\n=======\nb\n>>>>>>> t\nc",
                                                     "a\nelse\nc", "a\nb\nc")
                               .document();
    const ConflictProjection projection(document, ConflictSelection(document));
    EXPECT_EQ(describe(projection.panes.ours), (std::vector<std::string>{"1 a", "2 else", "3 c"}));
    // The hunk is missing from the ranges altogether, unlike a hunk without output rows, which
    // keeps an empty range. The whole pane is then one gap.
    EXPECT_TRUE(projection.panes.ours.hunkRanges.empty());
    EXPECT_EQ(projection.panes.ours.hunkSegments(), (std::vector<HunkSegment>{{std::nullopt, {0, 3}}}));
    // The other side is placed on its own and still gets its range.
    EXPECT_EQ(rangesOf(projection.panes.theirs), (std::vector<std::pair<int, IndexRange>>{{0, {1, 2}}}));
}

}  // namespace conflict_projection_tests
