/*
 * Checks the text that describes a conflicted file: the lines around each block, and a skeleton of
 * the whole file in which each block shrinks to one placeholder line. A skeleton over the line or
 * byte limit is cut to windows around the blocks, and is left out if even the narrower windows are
 * too large. block() and plainLines() assemble the inputs from counted lines, so the numbers in
 * the expected gap lines can be worked out by hand. Hunks are indexed from 0 but named from 1 in
 * the texts.
 */
#include "Features/Conflict/Prompt/ConflictDocumentContext.h"

#include "Core/Domain/Conflict/ConflictParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace conflict_document_context_tests {

using namespace nemora;

namespace {

using Lines = std::vector<std::string>;

// The two versions are passed empty, as these tests work from the marked text alone. A failed
// parse is recorded and gives an empty document, so the caller goes on without reading through a
// null pointer.
ParsedConflictDocument parsed(const std::string& working) {
    auto result = ConflictParser::parseText(working, "", "");
    EXPECT_NE(result.document(), nullptr) << working;
    return result.document() ? *result.document() : ParsedConflictDocument{};
}

// Ends with a line feed, so whatever is appended starts on its own line and two blocks can stand
// side by side.
std::string block(const std::string& ours, const std::string& theirs) {
    return "<<<<<<< HEAD\n" + ours + "\n=======\n" + theirs + "\n>>>>>>> topic\n";
}

// `count` plain lines "<prefix><n>" numbered from `first`, each followed by a line feed.
std::string plainLines(int first, int count, const std::string& prefix = "line ") {
    std::string text;
    for (int n = first; n < first + count; ++n) text += prefix + std::to_string(n) + "\n";
    return text;
}

std::string joined(const Lines& lines) {
    std::string text;
    // Line feeds go between the lines only, unlike in plainLines(), to match a skeleton, which has
    // none at its end.
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

}  // namespace

TEST(ConflictDocumentContextTest, ContextStopsAtTheLineCountOrAtANeighbouringBlock) {
    const auto document = parsed("a\nb\nc\n" + block("x", "y") + "m1\nm2\n" + block("p", "q") + "z");
    const std::string marker1 = "[conflict block 1 — resolved in its own section]";
    const std::string marker2 = "[conflict block 2 — resolved in its own section]";

    // A neighbour's marker takes one entry and ends the context, even though three of the six
    // lines are still unused.
    EXPECT_EQ(ConflictDocumentContext::hunkContext(document, 6),
              (std::vector<HunkContext>{{{"a", "b", "c"}, {"m1", "m2", marker2}}, {{marker1, "m1", "m2"}, {"z"}}}));
    // Two lines: the marker is beyond reach of both blocks.
    EXPECT_EQ(ConflictDocumentContext::hunkContext(document, 2),
              (std::vector<HunkContext>{{{"b", "c"}, {"m1", "m2"}}, {{"m1", "m2"}, {"z"}}}));
    // A count of zero still gives one entry per block, so entries and hunks keep the same index.
    EXPECT_EQ(ConflictDocumentContext::hunkContext(document, 0),
              (std::vector<HunkContext>{{{}, {}}, {{}, {}}}));

    // Blocks side by side see each other's marker and nothing more; the
    // final line feed leaves an empty last line.
    const auto adjacent = parsed(block("x", "y") + block("p", "q"));
    EXPECT_EQ(ConflictDocumentContext::hunkContext(adjacent, 6),
              (std::vector<HunkContext>{{{}, {marker2}}, {{marker1}, {""}}}));

    EXPECT_TRUE(ConflictDocumentContext::hunkContext(ParsedConflictDocument{}, 6).empty());
    EXPECT_EQ(ConflictDocumentContext::neighbourMarker(9), "[conflict block 10 — resolved in its own section]");
}

TEST(ConflictDocumentContextTest, WindowedSkeletonShowsGapsAndMergesOverlappingWindows) {
    // Each line's text is its own index, so the expected strings show directly which indices were
    // kept.
    const Lines lines{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
    struct Case {
        const char* name;
        std::vector<int> around;
        int window;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"one window inside", {5}, 1, "[… 4 lines omitted …]\n4\n5\n6\n[… 5 lines omitted …]"},
        {"at both ends, unsorted", {11, 0}, 1, "0\n1\n[… 8 lines omitted …]\n10\n11"},
        {"touching windows merge", {2, 5}, 1, "[… 1 lines omitted …]\n1\n2\n3\n4\n5\n6\n[… 5 lines omitted …]"},
        {"one line apart stay apart", {2, 6}, 1,
         "[… 1 lines omitted …]\n1\n2\n3\n[… 1 lines omitted …]\n5\n6\n7\n[… 4 lines omitted …]"},
        {"window wider than the file", {6}, 40, "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11"},
        {"no indices", {}, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConflictDocumentContext::windowedSkeleton(lines, c.around, c.window), c.expected);
    }
    // Without lines the index 0 points at nothing, and the result is none rather than an empty
    // text.
    EXPECT_EQ(ConflictDocumentContext::windowedSkeleton({}, {0}, 1), std::nullopt);
}

TEST(ConflictDocumentContextTest, SmallFileSkeletonIsTheWholeFileWithPlaceholders) {
    const auto document = parsed("top\n" + block("x", "y") + "mid\n" + block("p", "q") + "end");
    EXPECT_EQ(ConflictDocumentContext::fileSkeleton(document, 800, 16000, 40),
              "top\n[conflict block 1 — see below]\nmid\n[conflict block 2 — see below]\nend");
}

TEST(ConflictDocumentContextTest, LargeFileSkeletonFallsBackToNarrowerWindowsThenToNone) {
    // 900 plain lines with one block after the 450th: too many lines whole.
    auto fileOf = [](const std::string& prefix) {
        // As a skeleton this has 902 lines: 900 plain ones, the placeholder and the empty last
        // line.
        return plainLines(1, 450, prefix) + block("x", "y") + plainLines(451, 450, prefix);
    };
    auto window = [](int first, int last, const std::string& prefix) {
        Lines lines;
        for (int n = first; n <= last; ++n) lines.push_back(prefix + std::to_string(n));
        return lines;
    };
    const std::string placeholder = "[conflict block 1 — see below]";

    // Short lines: the 40-line window, 81 lines around the placeholder.
    {
        // The placeholder has index 450, so the window covers 410 to 490 and the 410 lines before
        // it are left out.
        Lines expected{"[… 410 lines omitted …]"};
        for (auto& line : window(411, 450, "line ")) expected.push_back(line);
        expected.push_back(placeholder);
        for (auto& line : window(451, 490, "line ")) expected.push_back(line);
        // The 410 lines after the window, and the empty last line.
        expected.push_back("[… 411 lines omitted …]");
        EXPECT_EQ(ConflictDocumentContext::fileSkeleton(parsed(fileOf("line ")), 800, 16000, 40), joined(expected));
    }
    // 300-byte lines: 81 of them exceed 16000 bytes, 41 fit.
    {
        // With three digits a line has 295 bytes. The 80 plain lines of the full window come to
        // 23600 bytes, while the 40 of the half window come to 11800 and fit under 16000.
        const std::string prefix(292, 'w');
        const auto skeleton = ConflictDocumentContext::fileSkeleton(parsed(fileOf(prefix)), 800, 16000, 40);
        ASSERT_TRUE(skeleton);
        Lines expected{"[… 430 lines omitted …]"};
        for (auto& line : window(431, 450, prefix)) expected.push_back(line);
        expected.push_back(placeholder);
        for (auto& line : window(451, 470, prefix)) expected.push_back(line);
        expected.push_back("[… 431 lines omitted …]");
        EXPECT_EQ(*skeleton, joined(expected));
    }
    // 500-byte lines: even 41 lines are too large, and 10 lines are never tried.
    EXPECT_EQ(ConflictDocumentContext::fileSkeleton(parsed(fileOf(std::string(492, 'w'))), 800, 16000, 40),
              std::nullopt);

    // Few lines but too many bytes also windows.
    const auto wide = parsed(plainLines(1, 100, std::string(200, 'w')) + block("x", "y"));
    const auto windowed = ConflictDocumentContext::fileSkeleton(wide, 800, 16000, 40);
    ASSERT_TRUE(windowed);
    EXPECT_TRUE(windowed->starts_with("[… 60 lines omitted …]\n")) << windowed->substr(0, 40);
}

TEST(ConflictDocumentContextTest, BlocksSixtyLinesApartShareOneWindow) {
    // The placeholders have indices 400 and 460, so their windows, 360 to 440 and 420 to 500,
    // overlap and must give one run without repeated lines. Of the 903 skeleton lines, 402 follow
    // index 500.
    const auto document =
        parsed(plainLines(1, 400) + block("x", "y") + plainLines(401, 59) + block("p", "q") + plainLines(460, 441));
    const auto skeleton = ConflictDocumentContext::fileSkeleton(document, 800, 16000, 40);
    ASSERT_TRUE(skeleton);
    Lines expected{"[… 360 lines omitted …]"};
    for (int n = 361; n <= 400; ++n) expected.push_back("line " + std::to_string(n));
    expected.push_back("[conflict block 1 — see below]");
    for (int n = 401; n <= 459; ++n) expected.push_back("line " + std::to_string(n));
    expected.push_back("[conflict block 2 — see below]");
    for (int n = 460; n <= 499; ++n) expected.push_back("line " + std::to_string(n));
    expected.push_back("[… 402 lines omitted …]");
    EXPECT_EQ(*skeleton, joined(expected));
}

}  // namespace conflict_document_context_tests
