#include "Features/Conflict/Domain/ConflictSelection.h"

#include "Core/Domain/Conflict/ConflictParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace conflict_selection_tests {

using namespace nemora;

namespace {

constexpr auto ours = ConflictSide::ours;
constexpr auto theirs = ConflictSide::theirs;

// Hunk 0: three lines against two, with a base. Hunk 1: ours deleted the
// block (no ours lines), theirs kept one line.
const char* const working =
    "top\n"
    "<<<<<<< HEAD\no0\no1\no2\n||||||| base\nb0\n=======\nt0\nt1\n>>>>>>> t\n"
    "mid\n"
    "<<<<<<< HEAD\n=======\nkept\n>>>>>>> t\n"
    "end";
const char* const hunk0Block = "<<<<<<< HEAD\no0\no1\no2\n||||||| base\nb0\n=======\nt0\nt1\n>>>>>>> t";
const char* const hunk1Block = "<<<<<<< HEAD\n=======\nkept\n>>>>>>> t";

const ParsedConflictDocument& document() {
    static const ParsedConflictDocument parsed =
        *ConflictParser::parseText(working, "top\no0\no1\no2\nmid\nend", "top\nt0\nt1\nmid\nkept\nend").document();
    return parsed;
}

std::string fileWith(const std::string& hunk0, const std::string& hunk1) {
    std::string text = "top\n" + hunk0;
    if (!hunk0.empty()) text += "\n";
    text += "mid\n" + hunk1;
    if (!hunk1.empty()) text += "\n";
    return text + "end";
}

ConflictSelection selectionAfter(const std::vector<ConflictToggleAction>& clicks) {
    ConflictSelection selection(document());
    for (const auto& click : clicks) selection.apply(click, document());
    return selection;
}

using A = ConflictToggleAction;

}  // namespace

TEST(ConflictSelectionTest, ClicksDecideTheLinesWrittenInTheirOrder) {
    const struct {
        const char* name;
        std::vector<ConflictToggleAction> clicks;
        std::string content;
        bool allResolved;
    } cases[] = {
        {"nothing ticked", {}, working, false},
        {"ticks across sides in click order",
         {A::line(0, 0, ours), A::line(0, 1, theirs), A::line(0, 2, ours), A::line(1, 0, theirs)},
         fileWith("o0\nt1\no2", "kept"), true},
        {"a second tick undoes the first",
         {A::line(0, 1, ours), A::line(0, 0, theirs), A::line(0, 1, ours)},
         fileWith("t0", hunk1Block), false},
        {"everything unticked again", {A::line(0, 1, ours), A::line(0, 1, ours)}, working, false},
        {"only the empty choice: the block disappears", {A::empty(1, ours)}, fileWith(hunk0Block, ""), false},
        {"an empty choice with ticks adds nothing",
         {A::empty(0, theirs), A::line(0, 2, ours), A::empty(1, ours), A::line(1, 0, theirs)},
         fileWith("o2", "kept"), true},
        // `all` appends the unticked lines after earlier ticks, ascending.
        {"all after a tick", {A::line(0, 2, ours), A::all(0, ours)}, fileWith("o2\no0\no1", hunk1Block), false},
        // `all` again unticks the side, its empty choice included; the other
        // side's ticks stay.
        {"all twice",
         {A::line(0, 0, theirs), A::empty(0, ours), A::all(0, ours), A::all(0, ours)},
         fileWith("t0", hunk1Block), false},
        {"all on a side without lines is its empty choice", {A::all(1, ours)}, fileWith(hunk0Block, ""), false},
        {"an unknown hunk changes nothing", {A::line(7, 0, ours), A::all(-1, theirs)}, working, false},
        // Possible only with a stale action: an index past the side's lines.
        {"a stale index writes an empty line", {A::line(1, 3, theirs)},
         std::string("top\n") + hunk0Block + "\nmid\n\nend", false},
        // `all` makes the ticked set exactly the side's lines; the stale
        // entry keeps its place in the order, and ticking it again adds it.
        {"a stale tick through all",
         {A::line(1, 3, theirs), A::all(1, theirs), A::line(1, 3, theirs)},
         std::string("top\n") + hunk0Block + "\nmid\n\nkept\n\nend", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto selection = selectionAfter(test.clicks);
        const auto rendered = selection.resolvedContent(document());
        EXPECT_EQ(rendered.content, test.content);
        EXPECT_EQ(rendered.allResolved, test.allResolved);
        EXPECT_EQ(selection.canSave(document()), test.allResolved);
    }
    // The stale index is a real, empty line: it stands between the others.
    auto stale = selectionAfter({A::line(1, 0, theirs), A::line(1, 5, theirs), A::line(1, 0, ours)});
    EXPECT_EQ(stale.resolvedLines(document().hunks[1]), (std::vector<std::string>{"kept", "", ""}));
}

TEST(ConflictSelectionTest, SuggestionsReplaceTheChoiceUntilTheNextClick) {
    auto selection = selectionAfter({A::line(0, 0, ours)});
    selection.applySuggestion({"s1", "s2"}, 0);
    selection.applySuggestion({}, 1);
    EXPECT_EQ(selection.resolvedContent(document()), (ParsedConflictDocument::Rendered{fileWith("s1\ns2", ""), true}));
    EXPECT_EQ(selection[1].mergedLines(document().hunks[1]),
              (std::vector<MergedLine>{{"", 1, std::nullopt, true, true}}));

    // Any click on a suggested hunk starts it over with only that click.
    selection.apply(A::all(0, theirs), document());
    selection.apply(A::line(1, 0, theirs), document());
    EXPECT_EQ(selection.resolvedContent(document()).content, fileWith("t0\nt1", "kept"));
    EXPECT_EQ(selection[1].order, (std::vector<ConflictSelectedLine>{ConflictSelectedLine::line(theirs, 0)}));
    EXPECT_FALSE(selection[1].suggestedLines);

    // A suggestion for a hunk the selection did not list yet is stored.
    ConflictSelection empty;
    empty.applySuggestion({"x"}, 4);
    EXPECT_TRUE(empty[4].isResolved());
    EXPECT_FALSE(empty[3].isResolved());
}

TEST(ConflictSelectionTest, SettingASideForTheWholeFile) {
    ConflictSelection selection(document());
    EXPECT_FALSE(selection.allSelected(ours, document()));
    EXPECT_FALSE(selection.allSelected(theirs, document()));

    selection.apply(A::line(0, 0, theirs), document());
    selection.setAll(ours, true, document());
    // Hunk 1 has no ours lines: its empty choice resolves it to nothing; the
    // theirs tick is gone.
    EXPECT_EQ(selection.resolvedContent(document()), (ParsedConflictDocument::Rendered{fileWith("o0\no1\no2", ""), true}));
    EXPECT_TRUE(selection.allSelected(ours, document()));
    EXPECT_FALSE(selection.allSelected(theirs, document()));
    EXPECT_TRUE(selection[1].isEmptySelected(ours));

    selection.setAll(theirs, true, document());
    EXPECT_EQ(selection.resolvedContent(document()).content, fileWith("t0\nt1", "kept"));
    EXPECT_TRUE(selection.allSelected(theirs, document()));
    EXPECT_FALSE(selection.allSelected(ours, document()));

    selection.setAll(theirs, false, document());
    EXPECT_EQ(selection, ConflictSelection(document()));

    // Without hunks nothing is ever "all selected" and nothing changes.
    ConflictSelection none;
    none.setAll(ours, true, ParsedConflictDocument{});
    EXPECT_EQ(none, ConflictSelection());
    EXPECT_FALSE(none.allSelected(ours, ParsedConflictDocument{}));
    EXPECT_TRUE(none.canSave(ParsedConflictDocument{}));
}

TEST(ConflictSelectionTest, MergedLinesOfAnUnresolvedHunkAreItsBaseLines) {
    const ConflictSelection selection(document());
    EXPECT_EQ(selection[0].mergedLines(document().hunks[0]),
              (std::vector<MergedLine>{{"b0", 0, std::nullopt, false, false}}));
    EXPECT_TRUE(selection[1].mergedLines(document().hunks[1]).empty());
    const auto chosen = selectionAfter({A::empty(1, ours), A::line(1, 0, theirs)});
    EXPECT_EQ(chosen[1].mergedLines(document().hunks[1]),
              (std::vector<MergedLine>{{"", 1, ours, true, false}, {"kept", 1, theirs, false, false}}));
}

}  // namespace conflict_selection_tests
