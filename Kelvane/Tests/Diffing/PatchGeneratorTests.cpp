/*
 * Builds small hunks by hand and compares the patch text PatchGenerator writes for them with the
 * exact text expected. Whole hunks, reversed hunks and single lines are covered, with emphasis on
 * the numbers in the hunk headers, the no-newline markers and the quoting of paths. The expected
 * strings share one file header, so the cases spell out only what follows it.
 */
#include <kelvane/Diffing/PatchGenerator.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace patch_generator_tests {

using namespace kelvane;
using LineType = DiffLine::LineType;
using Side = DiffHunk::NoNewlineSide;

namespace {

// A hunk from compact lines: "-x", "+y", " z".
DiffHunk hunk(std::string header, const std::vector<std::string>& lines, std::optional<Side> side = std::nullopt) {
    // Lines must not be empty: the first character gives the type, anything but "+" and "-"
    // counting as unchanged, and substr(1) would throw on an empty string. Ids follow the
    // position, so an index used in the tests is also the line's id.
    DiffHunk h;
    h.header = std::move(header);
    int id = 0;
    for (const auto& line : lines) {
        LineType type = line[0] == '+' ? LineType::added : line[0] == '-' ? LineType::removed : LineType::unchanged;
        h.lines.push_back(DiffLine{id++, type, {Segment{0, line.substr(1), false}}});
    }
    // The flag and the side are set together; the parser tests require the same agreement of
    // parsed hunks.
    h.hasNoNewlineAtEnd = side.has_value();
    h.noNewlineSide = side;
    return h;
}

const WorkingTreeFile file("src/a.txt", std::nullopt, GitChangeType::modified());
const std::string header = "diff --git a/src/a.txt b/src/a.txt\n--- a/src/a.txt\n+++ b/src/a.txt\n";
const std::string marker = "\\ No newline at end of file\n";

TEST(PatchGeneratorTest, WholeAndReversedHunks) {
    PatchGenerator generator;
    // The given header ends in a space, the written one does not: a header that can be read is
    // written anew rather than copied.
    DiffHunk h = hunk("@@ -5,3 +5,3 @@ ", {" p", "-q", "+Q", " r"});
    EXPECT_EQ(generator.generatePatch(h, file), header + "@@ -5,3 +5,3 @@\n p\n-q\n+Q\n r\n");
    // Reversing swaps the signs but keeps the order of lines, so the added "+q" now comes before
    // the removed "-Q".
    EXPECT_EQ(generator.generateReversePatch(h, file), header + "@@ -5,3 +5,3 @@\n p\n+q\n-Q\n r\n");
    // A file without hunks still gets its header, whereas an empty list of files gives an empty
    // patch.
    EXPECT_EQ(generator.generatePatch(std::vector<DiffHunk>{}, file), header);
    EXPECT_EQ(generator.generatePatch(std::vector<PatchGenerator::FileChanges>{}), "");
}

// A hunk is written for being applied alone: the start of the side it makes
// follows from the side it applies to, never from other hunks' shifts.
TEST(PatchGeneratorTest, HeadersPlaceEachHunkByTheSideItAppliesTo) {
    struct Case {
        const char* given;
        const char* forward;
        const char* reversed;
    };
    for (Case c : {Case{"@@ -11,7 +19,7 @@ ", "@@ -11,7 +11,7 @@", "@@ -19,7 +19,7 @@"},
                   Case{"@@ -1 +1,2 @@ ", "@@ -1,1 +1,2 @@", "@@ -1,2 +1,1 @@"},
                   Case{"@@ -0,0 +1 @@ ", "@@ -0,0 +1,1 @@", "@@ -1,1 +0,0 @@"},
                   Case{"@@ -3 +3 @@ ", "@@ -3,1 +3,1 @@", "@@ -3,1 +3,1 @@"},
                   Case{"@@ -4,2 +9,0 @@ ", "@@ -4,2 +3,0 @@", "@@ -9,0 +10,2 @@"},
                   Case{"@@ not a header @@ ", "@@ not a header @@ ", "@@ not a header @@ "}}) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(PatchGenerator::reverseHunkHeader(c.given), c.reversed);
        // The hunk has no lines, yet the counts are expected in full, so they come from the given
        // header and not from counting lines.
        DiffHunk h = hunk(c.given, {});
        EXPECT_EQ(PatchGenerator().generatePatch(h, file), header + c.forward + "\n");
    }
    // Several hunks of one file: each later one shifted by those before it.
    PatchGenerator generator;
    // The first hunk grows from 1 line to 3, a shift of 2, so the second starts at 20 + 2 = 22 on
    // the new side, whatever its own header says about 40.
    std::string two = generator.generatePatch(
        std::vector<DiffHunk>{hunk("@@ -1,1 +1,3 @@ ", {" a", "+b", "+c"}), hunk("@@ -20,2 +40,1 @@ ", {" x", "-y"})},
        file);
    EXPECT_NE(two.find("@@ -1,1 +1,3 @@\n"), std::string::npos);
    EXPECT_NE(two.find("@@ -20,2 +22,1 @@\n"), std::string::npos);
}

TEST(PatchGeneratorTest, MarkersFollowEachSideThatLacksItsNewline) {
    PatchGenerator generator;
    struct Case {
        const char* name;
        DiffHunk hunk;
        std::string forward;
        std::string reversed;
    };
    // A marker belongs to the last line of the side that lacks its newline. An unchanged last line
    // serves both sides with one marker; different last lines get one each. On reversal the marker
    // stays with its line, so in the "old side only" case it follows "-b" and then "+b".
    std::vector<Case> cases = {
        {"shared last line", hunk("@@ -1,2 +1,3 @@ ", {"+n", " a", " z"}, Side::both),
         "+n\n a\n z\n" + marker, "-n\n a\n z\n" + marker},
        {"old side only", hunk("@@ -1,2 +1,3 @@ ", {" a", "-b", "+b", "+c"}, Side::old),
         " a\n-b\n" + marker + "+b\n+c\n", " a\n+b\n" + marker + "-b\n-c\n"},
        {"new side only", hunk("@@ -1,2 +1,2 @@ ", {" a", "-b", "+b"}, Side::new_),
         " a\n-b\n+b\n" + marker, " a\n+b\n-b\n" + marker},
        {"both sides, different lines", hunk("@@ -1,2 +1,2 @@ ", {" a", "-x", "+y"}, Side::both),
         " a\n-x\n" + marker + "+y\n" + marker, " a\n+x\n" + marker + "-y\n" + marker},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string forward = generator.generatePatch(c.hunk, file);
        std::string reversed = generator.generateReversePatch(c.hunk, file);
        // Skips the file header and then the hunk's own header line, leaving the body; header
        // numbers have their own test above.
        EXPECT_EQ(forward.substr(forward.find('\n', header.size()) + 1), c.forward);
        EXPECT_EQ(reversed.substr(reversed.find('\n', header.size()) + 1), c.reversed);
    }
}

// The two numbers after the file are the line's old and new number, as far as it has them. A line
// in a block with as many removed as added lines takes its counterpart along; otherwise it goes
// alone.
TEST(PatchGeneratorTest, SingleLines) {
    PatchGenerator generator;
    DiffHunk pair = hunk("@@ -5,3 +5,3 @@ ", {" p", "-q", "+Q", " r"});
    DiffHunk added = hunk("@@ -5,2 +5,3 @@ ", {" p", "+Q", " r"});
    DiffHunk staged = hunk("@@ -5,3 +5,2 @@ ", {" p", "-q", " r"});
    DiffHunk first = hunk("@@ -1,3 +1,3 @@ ", {"+n", " a", "-b", " c"});
    // Two removed lines against one added cannot be paired. The added line alone therefore goes
    // after both of them, as "-2,0 +3,1".
    DiffHunk unequal = hunk("@@ -1,2 +1,1 @@ ", {"-a", "-b", "+c"});
    // The sides start far apart, at 2 and 10, which shows which one a patch is placed by: the
    // forward patch uses 2, the reverse patch 10.
    DiffHunk shifted = hunk("@@ -2,1 +10,1 @@ ", {"-x", "+y"});
    // Without readable numbers the patch falls back to the start of the file, and the new number 7
    // given for the added line below does not change that.
    DiffHunk unreadable = hunk("@@ what @@ ", {"-x", "+y", "+z"});

    struct Case {
        const char* name;
        std::string patch;
        std::string expected;  // after the file header
    };
    std::vector<Case> cases = {
        {"pair from the removed line", generator.generateSingleLinePatch(1, pair, file, 6, std::nullopt),
         "@@ -6,1 +6,1 @@\n-q\n+Q\n"},
        {"pair from the added line", generator.generateSingleLinePatch(2, pair, file, std::nullopt, 6),
         "@@ -6,1 +6,1 @@\n-q\n+Q\n"},
        {"added line", generator.generateSingleLinePatch(1, added, file, std::nullopt, 6), "@@ -5,0 +6,1 @@\n+Q\n"},
        {"removed line put back", generator.generateReverseSingleLinePatch(1, staged, file, 6, std::nullopt),
         "@@ -5,0 +6,1 @@\n+q\n"},
        {"added first line", generator.generateSingleLinePatch(0, first, file, std::nullopt, 1),
         "@@ -0,0 +1,1 @@\n+n\n"},
        {"removed line", generator.generateSingleLinePatch(2, first, file, 2, std::nullopt), "@@ -2,1 +2,0 @@\n-b\n"},
        {"added line taken out", generator.generateReverseSingleLinePatch(0, first, file, std::nullopt, 1),
         "@@ -1,1 +1,0 @@\n-n\n"},
        {"unequal blocks: removed alone", generator.generateSingleLinePatch(1, unequal, file, 2, std::nullopt),
         "@@ -2,1 +2,0 @@\n-b\n"},
        {"unequal blocks: added alone", generator.generateSingleLinePatch(2, unequal, file, std::nullopt, 1),
         "@@ -2,0 +3,1 @@\n+c\n"},
        // The working-tree number of the added line plays no part: git would
        // start looking for the replaced line there.
        {"pair below other changes", generator.generateSingleLinePatch(1, shifted, file, std::nullopt, 10),
         "@@ -2,1 +2,1 @@\n-x\n+y\n"},
        {"reverse pair", generator.generateReverseSingleLinePatch(0, shifted, file, 2, std::nullopt),
         "@@ -10,1 +10,1 @@\n-y\n+x\n"},
        {"unreadable header, removed", generator.generateSingleLinePatch(0, unreadable, file, std::nullopt,
                                                                         std::nullopt),
         "@@ -1,1 +1,0 @@\n-x\n"},
        {"unreadable header, added", generator.generateSingleLinePatch(2, unreadable, file, std::nullopt, 7),
         "@@ -0,0 +1,1 @@\n+z\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.patch, header + c.expected);
    }
    // Unchanged lines have nothing to apply, and index 9 is past the hunk's four lines; each gives
    // an empty patch without even a file header.
    EXPECT_EQ(generator.generateSingleLinePatch(0, pair, file, 5, 5), "");
    EXPECT_EQ(generator.generateReverseSingleLinePatch(3, pair, file, 7, 7), "");
    EXPECT_EQ(generator.generateSingleLinePatch(9, pair, file, 5, 5), "");
}

TEST(PatchGeneratorTest, SingleLinesAtAnEndWithoutNewline) {
    PatchGenerator generator;
    // "a\nb" became "a\nb\nc" without a final newline.
    DiffHunk grown = hunk("@@ -1,2 +1,3 @@ ", {" a", "-b", "+b", "+c"}, Side::both);
    // Only "+c" is asked for, but the old "b" has no newline, and nothing can follow it until it
    // gets one. The patch therefore replaces "b" as well, turning one old line into two, and the
    // new end carries its own marker.
    EXPECT_EQ(generator.generateSingleLinePatch(3, grown, file, std::nullopt, 3),
              header + "@@ -2,1 +2,2 @@\n-b\n" + marker + "+b\n+c\n" + marker);
    // "a\nb" became "a\nB".
    DiffHunk changed = hunk("@@ -1,2 +1,2 @@ ", {" a", "-b", "+B"}, Side::both);
    EXPECT_EQ(generator.generateSingleLinePatch(2, changed, file, std::nullopt, 2),
              header + "@@ -2,1 +2,1 @@\n-b\n" + marker + "+B\n" + marker);
    // Both versions lack the final newline, so each line of the pair keeps a marker after it in
    // this direction too.
    EXPECT_EQ(generator.generateReverseSingleLinePatch(2, changed, file, std::nullopt, 2),
              header + "@@ -2,1 +2,1 @@\n-B\n" + marker + "+b\n" + marker);
}

TEST(PatchGeneratorTest, PathsAreQuotedOnlyWhenGitWouldQuoteThem) {
    // Spaces alone do not cause quoting, and neither do the non-ASCII bytes of the next case,
    // which are written as they are. A control character, quote or backslash does: the whole path
    // including its a/ or b/ prefix is then quoted, with \x01 written as the three octal digits
    // \001.
    EXPECT_EQ(PatchGenerator::makeHeader("my file.txt"),
              "diff --git a/my file.txt b/my file.txt\n--- a/my file.txt\n+++ b/my file.txt\n");
    EXPECT_EQ(PatchGenerator::makeHeader("\xC3\xA9.txt"),
              "diff --git a/\xC3\xA9.txt b/\xC3\xA9.txt\n--- a/\xC3\xA9.txt\n+++ b/\xC3\xA9.txt\n");
    // A line break in a name must not end a header line.
    EXPECT_EQ(PatchGenerator::makeHeader("x\n+++ y\t\"\\\x01"),
              "diff --git \"a/x\\n+++ y\\t\\\"\\\\\\001\" \"b/x\\n+++ y\\t\\\"\\\\\\001\"\n"
              "--- \"a/x\\n+++ y\\t\\\"\\\\\\001\"\n+++ \"b/x\\n+++ y\\t\\\"\\\\\\001\"\n");
}

TEST(PatchGeneratorTest, LineNumbersAndPairs) {
    DiffHunk h = hunk("@@ -5,4 +5,4 @@ ", {" p", "-a", "-b", "+A", "+B", " r"});
    auto nums = PatchGenerator::hunkLineNumbers(h);
    using N = PatchGenerator::LineNumbers;
    // An unchanged line advances both counters, a removed one only the old and an added one only
    // the new. After 5 the removed lines take old 6 and 7, the added ones new 6 and 7, and both
    // sides meet again at 8.
    EXPECT_EQ(nums, (std::vector<N>{{5, 5}, {6, std::nullopt}, {7, std::nullopt}, {std::nullopt, 6},
                                    {std::nullopt, 7}, {8, 8}}));
    // Blocks of equal length pair up by position: the second removed line goes with the second
    // added one. The result has the removed index first, whichever of the two was asked for.
    EXPECT_EQ(PatchGenerator::pairedSubstitution(2, h), std::make_pair(std::size_t{2}, std::size_t{4}));
    EXPECT_EQ(PatchGenerator::pairedSubstitution(3, h), std::make_pair(std::size_t{1}, std::size_t{3}));
    // Neither an unchanged line nor an index just past the six lines has a partner.
    EXPECT_EQ(PatchGenerator::pairedSubstitution(0, h), std::nullopt);
    EXPECT_EQ(PatchGenerator::pairedSubstitution(6, h), std::nullopt);
    // An unreadable header still yields an entry for the line, with both numbers empty.
    EXPECT_TRUE(PatchGenerator::hunkLineNumbers(hunk("@@ x @@ ", {" a"}))[0] == (N{std::nullopt, std::nullopt}));
}

}  // namespace

}  // namespace patch_generator_tests
