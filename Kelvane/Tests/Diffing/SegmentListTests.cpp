#include <kelvane/Diffing/GitDiffParser.h>
#include <kelvane/Diffing/SegmentList.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace segment_list_tests {

using namespace kelvane;
using LineType = DiffLine::LineType;

namespace {

std::string diffOf(const std::string& oldLine, const std::string& newLine) {
    return "@@ -1 +1 @@\n-" + oldLine + "\n+" + newLine + "\n";
}

std::string longLine(const std::string& word, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += word + " ";
    return text;
}

}  // namespace

// The parse keeps each pair's segments as offsets into shared storage; they
// must read back exactly as the word comparison cuts the same two texts,
// lines far past what a 15-bit offset holds included.
TEST(SegmentListTest, ParsedPairsReadBackAsTheWordComparisonCutsThem) {
    const std::string big = longLine("naïve size", 40'000);
    struct Case {
        const char* name;
        std::string oldText, newText;
    };
    const Case cases[] = {
        {"short", "    return a + b;", "    return a - b;"},
        {"non-ASCII", "café größe 日本語 = 1;", "café grösse 日本語 = 2;"},
        {"to empty", "gone entirely", ""},
        {"from empty", "", "\tnew text"},
        {"longer than a narrow offset", big + "x = 1;", big + "x = 2;"},
        {"long, all different", big, longLine("other words", 40'000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hunks = GitDiffParser().parse(diffOf(c.oldText, c.newText));
        ASSERT_EQ(hunks.size(), 1u);
        ASSERT_EQ(hunks[0].lines.size(), 2u);
        const auto [oldSegments, newSegments] = GitDiffParser::wordDiff(c.oldText, c.newText);
        EXPECT_EQ(hunks[0].lines[0].segments, oldSegments);
        EXPECT_EQ(hunks[0].lines[1].segments, newSegments);
        EXPECT_EQ(hunks[0].lines[0].text(), c.oldText);
        EXPECT_EQ(hunks[0].lines[1].text(), c.newText);
        EXPECT_EQ(std::vector<Segment>(hunks[0].lines[1].segments), newSegments);
    }
}

// Lines point into storage the whole parse shares; a line kept after the
// hunks it came from are gone must still hold its text.
TEST(SegmentListTest, LinesOutliveTheParseTheyCameFrom) {
    DiffLine kept;
    DiffHunk hunkCopy;
    {
        auto hunks = GitDiffParser().parse(diffOf("alpha beta", "alpha gamma") + "@@ -5 +5 @@\n unchanged\n");
        ASSERT_EQ(hunks.size(), 2u);
        kept = hunks[0].lines[1];
        hunkCopy = hunks[1];
    }
    EXPECT_EQ(kept.text(), "alpha gamma");
    EXPECT_EQ(kept.segments, (std::vector<Segment>{{0, "alpha ", false}, {1, "gamma", true}}));
    ASSERT_EQ(hunkCopy.lines.size(), 1u);
    EXPECT_EQ(hunkCopy.lines[0].text(), "unchanged");
}

// Segments given by hand keep their exact cut, even where the tokenizer
// would cut elsewhere, and compare by content with parsed ones.
TEST(SegmentListTest, SegmentsGivenByHandKeepTheirCut) {
    const std::vector<Segment> given{{0, "ab", false}, {1, "", true}, {2, "c d", true}};
    const SegmentList list(given);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.text(), "abc d");
    EXPECT_EQ(list, given);
    EXPECT_EQ(std::vector<Segment>(list), given);

    const SegmentList highlightedAlone{{0, "x", true}};
    ASSERT_EQ(highlightedAlone.size(), 1u);
    EXPECT_TRUE(highlightedAlone[0].isHighlighted);
    EXPECT_TRUE(SegmentList().empty());
    EXPECT_EQ(SegmentList().text(), "");

    const auto parsed = GitDiffParser().parse("@@ -1 +1 @@\n same line\n");
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].lines[0], (DiffLine{0, LineType::unchanged, {{0, "same line", false}}}));
    EXPECT_FALSE(parsed[0].lines[0] == (DiffLine{0, LineType::unchanged, {{0, "same ", false}, {1, "line", false}}}));
}

// Copies made in bulk equal their sources and keep their storages alive on
// their own: lines of two parses and hand-made ones, interleaved, replacing
// lists the copies held before.
TEST(SegmentListTest, BulkCopiesHoldTheirOwnReferences) {
    std::vector<DiffLine> copies(5);
    copies[2].segments = std::vector<Segment>{{0, "held before", false}};
    std::vector<DiffLine> expected;
    {
        auto first = GitDiffParser().parse(diffOf("alpha beta", "alpha gamma"));
        auto second = GitDiffParser().parse("@@ -1 +1 @@\n unchanged\n");
        std::vector<DiffLine> sources{first[0].lines[0], first[0].lines[1], second[0].lines[0], first[0].lines[1],
                                      DiffLine{7, LineType::added, std::vector<Segment>{{0, "by hand", true}}}};
        expected = sources;
        SegmentList::copyEach(sources.data(), copies.data(), sources.size(), &DiffLine::segments);
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(copies[i].segments, expected[i].segments) << i;
        EXPECT_EQ(copies[i].segments.storage(), expected[i].segments.storage()) << i;
    }
    expected.clear();
    EXPECT_EQ(copies[1].text(), "alpha gamma");
    EXPECT_EQ(copies[2].text(), "unchanged");
    EXPECT_EQ(copies[4].text(), "by hand");
}

}  // namespace segment_list_tests
