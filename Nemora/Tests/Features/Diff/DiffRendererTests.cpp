/*
 * Checks how parsed diff hunks become the rows a diff pane draws: line numbers, prefixes, colour
 * roles, merged text runs, and placeholders that keep the two split sides level. Small builders
 * make lines and hunks, the renderer turns them into models, and projection helpers reduce the
 * rows to plain values that can be compared. Styled texts come from a cache shared by the whole
 * process, and rows compare texts by object, so equality between two renders depends on what that
 * cache still holds. Tests that rely on this use texts made unique by a counter, while those that
 * must not depend on it compare content.
 */
#include "Features/Diff/DiffRenderer.h"
#include "Features/Diff/DiffColors.h"
#include "Features/Diff/DiffTextCache.h"

#include <QPalette>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace diff_renderer_tests {

using namespace nemora;
using kelvane::DiffHunk;
using kelvane::DiffLine;
using kelvane::Segment;
using LineType = DiffLine::LineType;

namespace {

// The flag defaults to false, so the tables can write plain runs as {"a"} and mark only the
// highlighted ones.
struct TextRun {
    std::string text;
    bool highlighted = false;
};

// Segment ids are the positions 0, 1, 2 and so on, read from the size before each push. An empty
// run list gives a line with no segments at all.
DiffLine line(LineType type, std::vector<TextRun> runs) {
    DiffLine result;
    result.type = type;
    std::vector<Segment> segments;
    for (auto& run : runs) segments.push_back(Segment{static_cast<int>(segments.size()), run.text, run.highlighted});
    result.segments = segments;
    return result;
}

// Always makes one unhighlighted segment, even for an empty string, unlike the other overload with
// an empty list.
DiffLine line(LineType type, const std::string& text) { return line(type, std::vector<TextRun>{{text, false}}); }

// The header is taken as it is and not checked against `lines`, so tests can pair any header, even
// an unreadable one, with any content.
DiffHunk hunk(int id, std::string header, std::vector<DiffLine> lines) {
    DiffHunk result;
    result.id = id;
    result.header = std::move(header);
    result.lines = std::move(lines);
    return result;
}

using Number = std::optional<std::int64_t>;

// Unset and zero are different here, so a row without a number never equals one numbered 0.
struct Numbers {
    Number oldNum;
    Number newNum;
    friend bool operator==(const Numbers&, const Numbers&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. A removed
// row numbered 11 prints as (11,-).
void PrintTo(const Numbers& numbers, std::ostream* out) {
    auto print = [out](const Number& n) { *out << (n ? std::to_string(*n) : "-"); };
    *out << "(";
    print(numbers.oldNum);
    *out << ",";
    print(numbers.newNum);
    *out << ")";
}

std::vector<Numbers> numbersOf(const std::vector<DiffLineModel>& rows) {
    std::vector<Numbers> result;
    for (const auto& row : rows) result.push_back({row.oldNum, row.newNum});
    return result;
}

std::vector<std::string> prefixesOf(const std::vector<DiffLineModel>& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) result.push_back(row.prefix);
    return result;
}

// Rows without an index stay in the result as empty entries, so positions still match the rows and
// placeholders show up as gaps.
std::vector<Number> indicesOf(const std::vector<DiffLineModel>& rows) {
    std::vector<Number> result;
    for (const auto& row : rows) result.push_back(row.hunkLineIndex);
    return result;
}

// Rows by content (texts by value, not by object).
std::vector<std::string> describe(const std::vector<DiffLineModel>& rows) {
    // An added row "x" with new number 1 and index 0 becomes "+|-|1|0|x". Going through strings
    // leaves text identity out, so rows rendered before and after a cache eviction still compare
    // equal.
    std::vector<std::string> result;
    auto number = [](const Number& n) { return n ? std::to_string(*n) : "-"; };
    for (const auto& row : rows) {
        result.push_back(row.prefix + "|" + number(row.oldNum) + "|" + number(row.newNum) + "|" +
                         number(row.hunkLineIndex) + "|" + row.text->plainText());
    }
    return result;
}

// A counter makes every call's text new to the shared cache.
std::string distinctText(const std::string& tag) {
    static int counter = 0;
    return tag + " distinct line " + std::to_string(++counter);
}

TEST(DiffRendererTests, ReadsTheStartsOfBothRangesFromTheHeader) {
    struct Case {
        std::string header;
        std::optional<std::pair<std::int64_t, std::int64_t>> expected;
    };
    // The first complete header wins, so a second one in the trailing context is ignored, while a
    // false start such as "@@ -a" is passed over. A comma needs a count after it, the closing @@
    // needs a space before it, and the three-@ form with two old ranges is refused. The 20-digit
    // start exceeds the 64-bit maximum of 9223372036854775807 and gives no result rather than a
    // wrapped number.
    const std::vector<Case> cases{
        {"@@ -10,3 +12,4 @@ ", std::pair{10, 12}},
        {"@@ -10,3 +12,4 @@ int main(void) @@ -1 +1 @@", std::pair{10, 12}},
        {"@@ -10 +12 @@ ", std::pair{10, 12}},
        {"@@ -0,0 +1 @@", std::pair{0, 1}},
        {"noise @@ -a @@ -3,1 +4 @@", std::pair{3, 4}},
        {"@@ -1, +2 @@", std::nullopt},
        {"@@ -1,2 +3,4@@", std::nullopt},
        {"@@@ -1,2 -1,2 +1,3 @@@", std::nullopt},
        {"@@ -99999999999999999999 +1 @@", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto numbers = DiffRenderer::lineNumbers(c.header);
        if (!c.expected) {
            EXPECT_FALSE(numbers.has_value()) << c.header;
            // Leaves before the dereferences below, which need a value.
            continue;
        }
        ASSERT_TRUE(numbers.has_value()) << c.header;
        EXPECT_EQ(numbers->oldStart, c.expected->first) << c.header;
        EXPECT_EQ(numbers->newStart, c.expected->second) << c.header;
    }
}

// Old numbers start at 10 and new ones at 12. "a" takes 10 and 12 and advances both, "b" takes old
// 11, "c" and "d" take new 13 and 14, and "e" gets 12 and 15. Both headers must agree, so the
// counts after the commas play no part in numbering.
TEST(DiffRendererTests, NumbersUnifiedAndSplitRowsFromTheHeader) {
    const std::vector<DiffLine> lines{line(LineType::unchanged, "a"), line(LineType::removed, "b"),
                                      line(LineType::added, "c"), line(LineType::added, "d"),
                                      line(LineType::unchanged, "e")};
    for (const std::string header : {"@@ -10,3 +12,4 @@ fn context()", "@@ -10 +12 @@ "}) {
        auto model = DiffRenderer::buildRenderModel(hunk(1, header, lines));
        EXPECT_EQ(numbersOf(model.unifiedDiffLines),
                  (std::vector<Numbers>{{10, 12}, {11, {}}, {{}, 13}, {{}, 14}, {12, 15}}))
            << header;
        // Each split side carries only its own numbers and has an empty row where the other side's
        // line stands. Both keep five rows, so the same row index means the same height in both
        // panes.
        EXPECT_EQ(numbersOf(model.splitLeftLines),
                  (std::vector<Numbers>{{10, {}}, {11, {}}, {{}, {}}, {{}, {}}, {12, {}}}))
            << header;
        EXPECT_EQ(numbersOf(model.splitRightLines),
                  (std::vector<Numbers>{{{}, 12}, {{}, {}}, {{}, 13}, {{}, 14}, {{}, 15}}))
            << header;
    }

    // With an unreadable header only the numbers are lost. Prefixes and indices still come
    // through, since they depend on the lines alone.
    auto unnumbered = DiffRenderer::buildRenderModel(hunk(1, "@@ garbled @@", lines));
    EXPECT_EQ(numbersOf(unnumbered.unifiedDiffLines), std::vector<Numbers>(5));
    EXPECT_EQ(prefixesOf(unnumbered.unifiedDiffLines), (std::vector<std::string>{" ", "-", "+", "+", " "}));
    EXPECT_EQ(indicesOf(unnumbered.unifiedDiffLines), (std::vector<Number>{0, 1, 2, 3, 4}));
    // The index is the line's position in the hunk, not its row among the filled ones: "e" stays 4
    // on both sides, and placeholders have none.
    EXPECT_EQ(indicesOf(unnumbered.splitLeftLines), (std::vector<Number>{0, 1, {}, {}, 4}));
    EXPECT_EQ(indicesOf(unnumbered.splitRightLines), (std::vector<Number>{0, {}, 2, 3, 4}));
}

// A replacement takes two split rows, each with one filled side and one placeholder, instead of
// putting "old" and "new" next to each other.
TEST(DiffRendererTests, NeverPairsARemovedLineWithAnAddedOne) {
    auto model = DiffRenderer::buildRenderModel(
        hunk(7, "@@ -4 +4 @@", {line(LineType::removed, "old"), line(LineType::added, "new")}));

    EXPECT_EQ(model.id(), 7);
    ASSERT_EQ(model.unifiedDiffLines.size(), 2u);
    ASSERT_EQ(model.splitLeftLines.size(), 2u);
    ASSERT_EQ(model.splitRightLines.size(), 2u);

    EXPECT_EQ(model.splitLeftLines[0].text->plainText(), "old");
    EXPECT_TRUE(model.splitRightLines[0].isPlaceholder);
    EXPECT_TRUE(model.splitLeftLines[1].isPlaceholder);
    EXPECT_EQ(model.splitRightLines[1].text->plainText(), "new");
    EXPECT_EQ(model.splitLeftLines[0].hunkLineIndex, 0);
    EXPECT_EQ(model.splitRightLines[1].hunkLineIndex, 1);

    // A placeholder has no prefix, colour, number or index, but its text pointer is dereferenced
    // here: it must carry an empty text, not a null one.
    const auto& placeholder = model.splitRightLines[0];
    EXPECT_EQ(placeholder.prefix, "");
    EXPECT_EQ(placeholder.prefixColor, DiffColorRole::clear);
    EXPECT_FALSE(placeholder.rowBackground.has_value());
    EXPECT_FALSE(placeholder.hunkLineIndex.has_value());
    EXPECT_FALSE(placeholder.oldNum || placeholder.newNum);
    EXPECT_EQ(placeholder.text->plainText(), "");
}

TEST(DiffRendererTests, GivesEachLineTypeItsPrefixAndColourRoles) {
    struct Case {
        LineType type;
        std::string prefix;
        DiffColorRole prefixColor;
        std::optional<DiffColorRole> rowBackground;
        DiffColorRole textColor;
        DiffColorRole highlightColor;
    };
    const std::vector<Case> cases{
        {LineType::added, "+", DiffColorRole::addedAccent, DiffColorRole::addedRow, DiffColorRole::addedText,
         DiffColorRole::addedHighlight},
        {LineType::removed, "-", DiffColorRole::removedAccent, DiffColorRole::removedRow,
         DiffColorRole::removedText, DiffColorRole::removedHighlight},
        {LineType::unchanged, " ", DiffColorRole::label, std::nullopt, DiffColorRole::label,
         DiffColorRole::labelHighlight},
    };
    for (const auto& c : cases) {
        auto row = DiffRenderer::buildLineModel(line(c.type, "x"), 1, 2, 0);
        EXPECT_EQ(row.prefix, c.prefix);
        EXPECT_EQ(row.prefixColor, c.prefixColor) << c.prefix;
        EXPECT_EQ(row.rowBackground, c.rowBackground) << c.prefix;
        EXPECT_EQ(row.text->textColor(), c.textColor) << c.prefix;
        EXPECT_EQ(row.text->highlightColor(), c.highlightColor) << c.prefix;
        EXPECT_FALSE(row.isPlaceholder);

        // A line without any runs still keeps its prefix and row background, so an added or
        // removed blank line remains recognisable.
        auto empty = DiffRenderer::buildLineModel(line(c.type, std::vector<TextRun>{}), 1, 2, 0);
        EXPECT_TRUE(empty.text->runs().empty());
        EXPECT_EQ(empty.prefix, c.prefix);
        EXPECT_EQ(empty.rowBackground, c.rowBackground);
    }
}

// The models store colour roles, not colours, so one role has to give different results for a
// light and a dark palette without a new render. Only Window and WindowText are set on purpose,
// and `label` must come out as the palette's WindowText.
TEST(DiffRendererTests, ResolvesTextColoursForTheAppearanceAtPaintTime) {
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);

    // rgb() reduces both sides to 8-bit channels with full alpha, so float rounding cannot fail
    // the comparison. Alpha is checked separately, with a tolerance.
    EXPECT_EQ(resolveDiffColor(DiffColorRole::addedText, light).rgb(), QColor::fromRgbF(0, 0.32f, 0.07f).rgb());
    EXPECT_EQ(resolveDiffColor(DiffColorRole::addedText, dark).rgb(), QColor::fromRgbF(0.75f, 1.0f, 0.8f).rgb());
    EXPECT_EQ(resolveDiffColor(DiffColorRole::removedText, light).rgb(), QColor::fromRgbF(0.42f, 0.04f, 0.04f).rgb());
    EXPECT_EQ(resolveDiffColor(DiffColorRole::removedText, dark).rgb(), QColor::fromRgbF(1.0f, 0.75f, 0.75f).rgb());
    EXPECT_EQ(resolveDiffColor(DiffColorRole::label, dark), QColor(Qt::white));
    EXPECT_EQ(resolveDiffColor(DiffColorRole::clear, light).alpha(), 0);
    EXPECT_NEAR(resolveDiffColor(DiffColorRole::addedRow, light).alphaF(), 0.12, 0.01);
    EXPECT_NEAR(resolveDiffColor(DiffColorRole::removedHighlight, dark).alphaF(), 0.25, 0.01);
    EXPECT_NEAR(resolveDiffColor(DiffColorRole::labelHighlight, light).alphaF(), 0.25, 0.01);
}

TEST(DiffRendererTests, MergesNeighbouringSegmentsWithTheSameFlag) {
    struct Case {
        std::vector<TextRun> input;
        std::vector<TextRun> expected;
    };
    // Only direct neighbours with equal flags join. "x" and "y" become one highlighted run, so
    // four segments turn into three, while two highlighted runs with a plain one between them stay
    // apart.
    const std::vector<Case> cases{
        {{}, {}},
        {{{"a"}, {"b"}}, {{"ab"}}},
        {{{"let "}, {"x", true}, {"y", true}, {" = 1"}}, {{"let "}, {"xy", true}, {" = 1"}}},
        {{{"a", true}, {"b"}, {"c", true}}, {{"a", true}, {"b"}, {"c", true}}},
        {{{"only", true}}, {{"only", true}}},
    };
    for (const auto& c : cases) {
        auto merged = DiffRenderer::mergeSegments(line(LineType::added, c.input).segments);
        ASSERT_EQ(merged.size(), c.expected.size());
        for (std::size_t i = 0; i < merged.size(); ++i) {
            // Ids are given out again after merging and equal the new positions, so the gaps left
            // by joined segments disappear.
            EXPECT_EQ(merged[i].id, static_cast<int>(i));
            EXPECT_EQ(merged[i].text, c.expected[i].text);
            EXPECT_EQ(merged[i].isHighlighted, c.expected[i].highlighted);
        }
    }

    // The same merge has to happen on the way into a row, not only when `mergeSegments` is called
    // directly.
    auto row = DiffRenderer::buildLineModel(
        line(LineType::added, std::vector<TextRun>{{"let "}, {"x", true}, {"y", true}, {" = 1"}}), {}, 1, 0);
    ASSERT_EQ(row.text->runs().size(), 3u);
    EXPECT_TRUE(row.text->runs()[1].isHighlighted);
    EXPECT_EQ(row.text->plainText(), "let xy = 1");
}

TEST(DiffRendererTests, SharesOneTextObjectPerContentAndLineType) {
    const std::string text = distinctText("shared");
    auto first = DiffRenderer::buildLineModel(line(LineType::added, text), {}, 1, 0);
    // Cuts the text after three characters, "sha" and the rest. Merging makes them one run again,
    // so both rows find the same cached object although their numbers and indices differ.
    auto split = text.substr(0, 3);
    auto second = DiffRenderer::buildLineModel(
        line(LineType::added, std::vector<TextRun>{{split}, {text.substr(3)}}), {}, 9, 4);
    EXPECT_EQ(first.text, second.text) << "the same runs after merging share the text";

    // The line type and the highlight flag both belong to a text's identity, because the text
    // object carries the colour roles it is drawn with.
    auto removed = DiffRenderer::buildLineModel(line(LineType::removed, text), 1, {}, 0);
    EXPECT_NE(removed.text, first.text);
    auto highlighted = DiffRenderer::buildLineModel(line(LineType::added, std::vector<TextRun>{{text, true}}), {}, 1, 0);
    EXPECT_NE(highlighted.text, first.text);

    // The distinct texts are made once and kept in `input`, so both renders look up the same
    // three. Equality of the models relies on those lookups returning the same objects.
    const auto input = hunk(3, "@@ -1,2 +1,2 @@",
                            {line(LineType::removed, distinctText("r")), line(LineType::added, distinctText("a")),
                             line(LineType::unchanged, distinctText("c"))});
    EXPECT_EQ(DiffRenderer::buildRenderModel(input), DiffRenderer::buildRenderModel(input))
        << "rendering unchanged content again gives an equal model";
    auto changed = input;
    changed.lines[1] = line(LineType::added, distinctText("a"));
    EXPECT_NE(DiffRenderer::buildRenderModel(changed), DiffRenderer::buildRenderModel(input));
}

TEST(DiffRendererTests, CompareRowsByTextObjectAndPlaceholdersAsOne) {
    // Two placeholders are equal whatever their numbers and indices say, as nothing in them is
    // drawn.
    auto a = DiffLineModel::makePlaceholder();
    auto b = DiffLineModel::makePlaceholder();
    b.oldNum = 4;
    b.hunkLineIndex = 2;
    EXPECT_EQ(a, b);

    const std::string text = distinctText("identity");
    auto row = DiffRenderer::buildLineModel(line(LineType::unchanged, text), 1, 1, 0);
    auto sameContent = row;
    // Copies runs and line type into a new object outside the cache. The rows now differ although
    // they would look alike, so a row whose text was evicted and rebuilt also counts as changed.
    sameContent.text = std::make_shared<const DiffStyledText>(row.text->runs(), row.text->lineType());
    EXPECT_NE(row, sameContent) << "an equal but separate text counts as a change";
    auto moved = row;
    moved.newNum = 2;
    EXPECT_NE(row, moved);
}

// LRU through the renderer's own cache: whatever other tests left there is
// older than everything rendered here.
TEST(DiffRendererTests, EvictsTheLeastRecentlyUsedTextPastFiveThousand) {
    const std::string keptText = distinctText("kept");
    const std::string evictedText = distinctText("evicted");
    auto render = [](const std::string& text) {
        return DiffRenderer::buildLineModel(line(LineType::unchanged, text), 1, 1, 0);
    };
    // Both rows are held until the end and keep their text objects alive. A rebuilt text therefore
    // cannot land at the old address, which would make the final inequality fail by chance.
    const auto kept = render(keptText);
    const auto evicted = render(evictedText);
    // Adds the limit minus two fillers, so together with the two texts above the cache is exactly
    // full and nothing rendered here has been dropped yet. Writing it as i + 2 avoids an unsigned
    // subtraction.
    for (std::size_t i = 0; i + 2 < DiffTextCache::sharedLimit; ++i) render(distinctText("filler"));
    EXPECT_EQ(render(keptText), kept) << "a lookup makes the text recent again";
    // After the lookup of the kept text the evicted one is the oldest. The first filler pushes it
    // out and the second takes the oldest filler, leaving the kept text in place.
    render(distinctText("filler"));
    render(distinctText("filler"));

    EXPECT_EQ(render(keptText), kept);
    auto rebuilt = render(evictedText);
    EXPECT_EQ(rebuilt.text->plainText(), evictedText);
    EXPECT_NE(rebuilt, evicted) << "an evicted text is rebuilt as a new object";
    EXPECT_EQ(DiffTextCache::shared().size(), DiffTextCache::sharedLimit);
}

TEST(DiffRendererTests, KeepsHunkOrderWhateverOrderTheyFinishIn) {
    EXPECT_TRUE(DiffRenderer::buildRenderModels({}).empty());

    auto single = DiffRenderer::buildRenderModels({hunk(5, "@@ -1 +1 @@", {line(LineType::added, "x")})});
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].id(), 5);

    // Early hunks are the largest, so later ones tend to finish first.
    std::vector<DiffHunk> hunks;
    // Hunk 0 has 960 lines and hunk 47 has 20, or 23,520 different lines in all.
    for (int h = 0; h < 48; ++h) {
        std::vector<DiffLine> lines;
        for (int i = 0; i < (48 - h) * 20; ++i) {
            lines.push_back(line(i % 2 ? LineType::added : LineType::removed,
                                 "hunk " + std::to_string(h) + " line " + std::to_string(i)));
        }
        // Old numbers start 1000 apart and a hunk has at most 480 removed lines, so no two hunks
        // share an old number and a swapped result would show.
        hunks.push_back(hunk(100 + h, "@@ -" + std::to_string(h * 1000) + " +1 @@", std::move(lines)));
    }
    auto models = DiffRenderer::buildRenderModels(hunks);
    ASSERT_EQ(models.size(), hunks.size());
    for (std::size_t h = 0; h < hunks.size(); ++h) {
        EXPECT_EQ(models[h].hunk, hunks[h]);
        ASSERT_EQ(models[h].unifiedDiffLines.size(), hunks[h].lines.size());
        // Each hunk rendered by itself is the reference. The comparison goes through `describe`
        // because so many lines overrun the text cache, and a second render may then hold new
        // objects for the same content.
        auto alone = DiffRenderer::buildRenderModel(hunks[h]);
        EXPECT_EQ(describe(models[h].unifiedDiffLines), describe(alone.unifiedDiffLines));
        EXPECT_EQ(describe(models[h].splitLeftLines), describe(alone.splitLeftLines));
        EXPECT_EQ(describe(models[h].splitRightLines), describe(alone.splitRightLines));
    }
}

}  // namespace

}  // namespace diff_renderer_tests
