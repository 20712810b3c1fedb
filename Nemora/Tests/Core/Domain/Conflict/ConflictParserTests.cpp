/*
 * Checks how a working file with conflict markers, together with its full ours and theirs
 * versions, becomes a document of plain lines and hunks. Tables of small texts go through
 * parseText, and the segments, section texts, labels and line ranges that come back are compared.
 * Text without a block gives an auto-resolve result instead, and a block left open throws a
 * ConflictParseError. parseAndBuild reads the working text from disk first and reports an
 * unreadable path as a filesystem error.
 */
#include "Core/Domain/Conflict/ConflictParser.h"

#include "Core/Domain/Conflict/ConflictParseError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace conflict_parser_tests {

using namespace nemora;
namespace fs = std::filesystem;

namespace {

// The document's segments in a compact form: plain lines as written, blocks
// as "#<id>".
std::vector<std::string> segmentsOf(const ParsedConflictDocument& document) {
    // Segments keep file order, so this one list shows both the surrounding lines and where each
    // block stood among them.
    std::vector<std::string> result;
    for (const auto& segment : document.fileSegments) {
        result.push_back(segment.isLine() ? segment.text : "#" + std::to_string(segment.hunkIndex));
    }
    return result;
}

// The reference points into `result`, which must outlive it. A missing document is recorded as a
// failure and replaced by a static empty one, because the fatal ASSERT macros cannot be used in a
// function that returns a value.
const ParsedConflictDocument& documentOf(const ConflictParseResult& result) {
    static const ParsedConflictDocument none;
    EXPECT_NE(result.document(), nullptr);
    return result.document() ? *result.document() : none;
}

// What one block must yield. Ranges are zero-based with an exclusive upper bound, and an absent
// baseLabel means no base marker, while an empty one means a marker without a label.
struct ExpectedHunk {
    std::vector<std::string> ours, base, theirs;
    std::string oursLabel, theirsLabel;
    std::optional<std::string> baseLabel;
    IndexRange oursRange, theirsRange;
};

// One input with its expected result: `working` holds the markers, `ours` and `theirs` are the
// complete versions in which the sections are searched.
struct ParseCase {
    const char* name;
    const char* working;
    const char* ours;
    const char* theirs;
    std::vector<std::string> segments;
    std::vector<ExpectedHunk> hunks;
};

}  // namespace

TEST(ConflictParserTest, ReadsBlocksAndLocatesThemInBothVersions) {
    const ParseCase cases[] = {
        {"diff3 block with labels",
         "a\n<<<<<<< HEAD\nmine\n||||||| merged common ancestors\nold\n=======\nyours\n>>>>>>> feature\nb\n",
         "a\nmine\nb\n", "a\nyours\nb\n",
         {"a", "#0", "b", ""},
         {{{"mine"}, {"old"}, {"yours"}, "HEAD", "feature", "merged common ancestors", {1, 2}, {1, 2}}}},
        {"no base marker, several lines a side",
         "<<<<<<< HEAD\no1\no2\n=======\nt1\n>>>>>>> x\nend",
         "o1\no2\nend", "t1\nend",
         {"#0", "end"},
         {{{"o1", "o2"}, {}, {"t1"}, "HEAD", "x", std::nullopt, {0, 2}, {0, 1}}}},
        // A marker with one space keeps an empty label; a second space
        // belongs to the label; a bare base marker has a present, empty label.
        {"bare markers and spaced labels",
         "<<<<<<< \nm\n|||||||\nb\n=======\nt\n>>>>>>>  x\n",
         "m\n", "t\n",
         {"#0", ""},
         {{{"m"}, {"b"}, {"t"}, "", " x", "", {0, 1}, {0, 1}}}},
        // Inside a block only the marker of the current section counts: a
        // nested opener is ours content, a second base marker base content,
        // and a marker followed by a tab or an eighth sign is text.
        {"marker-like lines inside a block",
         "<<<<<<< A\n<<<<<<< nested\n<<<<<<<<\n||||||| B\n||||||| again\n=======\n=======\t\n>>>>>>> C\n",
         "<<<<<<< nested\n<<<<<<<<\n", "=======\t\n",
         {"#0", ""},
         {{{"<<<<<<< nested", "<<<<<<<<"}, {"||||||| again"}, {"=======\t"}, "A", "C", "B", {0, 2}, {0, 1}}}},
        {"CRLF endings and a lone CR inside a line",
         "a\r\n<<<<<<< HEAD\r\nx\ry\r\n=======\r\nz\r\n>>>>>>> t\r\n",
         "a\r\nx\ry\r\n", "a\nz\n",
         {"a", "#0", ""},
         {{{"x\ry"}, {}, {"z"}, "HEAD", "t", std::nullopt, {1, 2}, {1, 2}}}},
        // The empty ours section sits where its context places it: after the
        // preceding context, which is also where the following one starts.
        {"empty ours section anchored by context",
         "p1\np2\n<<<<<<< HEAD\n=======\nnew\n>>>>>>> t\nq1\n",
         "p1\np2\nq1\n", "p1\np2\nnew\nq1\n",
         {"p1", "p2", "#0", "q1", ""},
         {{{}, {}, {"new"}, "HEAD", "t", std::nullopt, {2, 2}, {2, 3}}}},
        {"empty theirs section at the end of its version",
         "k\n<<<<<<< HEAD\ngone\n=======\n>>>>>>> t",
         "k\ngone", "k",
         {"k", "#0"},
         {{{"gone"}, {}, {}, "HEAD", "t", std::nullopt, {1, 2}, {1, 1}}}},
        // The same text twice in ours: the occurrence whose neighbours repeat
        // more of the block's context wins, even far from the cursor.
        {"duplicate placed by context",
         "zz\n<<<<<<< HEAD\nx\n=======\ny\n>>>>>>> t\nn",
         "p\nx\nq\nm\nx\nn", "zz\ny\nn",
         {"zz", "#0", "n"},
         {{{"x"}, {}, {"y"}, "HEAD", "t", std::nullopt, {4, 5}, {1, 2}}}},
        // With equal context the occurrence nearer to the cursor wins (the
        // plain line "s" moved the ours cursor to 3).
        {"duplicate placed by the cursor",
         "s\nq\n<<<<<<< HEAD\nx\n=======\ny\n>>>>>>> t\nw",
         "x\nr\ns\nx", "s\nq\ny\nw",
         {"s", "q", "#0", "w"},
         {{{"x"}, {}, {"y"}, "HEAD", "t", std::nullopt, {3, 4}, {2, 3}}}},
        // A section that is not in its version gets the empty range at 0.
        {"section missing from its version",
         "a\n<<<<<<< HEAD\nnowhere\n=======\nb\n>>>>>>> t\n",
         "a\nelse\n", "a\nb\n",
         {"a", "#0", ""},
         {{{"nowhere"}, {}, {"b"}, "HEAD", "t", std::nullopt, {0, 0}, {1, 2}}}},
        {"two blocks with one line between",
         "<<<<<<< HEAD\na\n=======\nb\n>>>>>>> t\nmid\n<<<<<<< HEAD\nc\n=======\nd\n>>>>>>> t\n",
         "a\nmid\nc\n", "b\nmid\nd\n",
         {"#0", "mid", "#1", ""},
         {{{"a"}, {}, {"b"}, "HEAD", "t", std::nullopt, {0, 1}, {0, 1}},
          {{"c"}, {}, {"d"}, "HEAD", "t", std::nullopt, {2, 3}, {2, 3}}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto result = ConflictParser::parseText(test.working, test.ours, test.theirs);
        const auto& document = documentOf(result);
        EXPECT_EQ(segmentsOf(document), test.segments);
        // Fatal, because the loop below indexes both lists with the same i.
        ASSERT_EQ(document.hunks.size(), test.hunks.size());
        ASSERT_EQ(document.hunkByID.size(), test.hunks.size());
        for (std::size_t i = 0; i < test.hunks.size(); ++i) {
            const auto& hunk = document.hunks[i];
            const auto& expected = test.hunks[i];
            // Ids count the blocks from 0 in file order, so an id is also the index into `hunks`.
            EXPECT_EQ(hunk.id, static_cast<int>(i));
            EXPECT_EQ(hunk.oursLineTexts, expected.ours);
            EXPECT_EQ(hunk.baseLineTexts, expected.base);
            EXPECT_EQ(hunk.theirsLineTexts, expected.theirs);
            EXPECT_EQ(hunk.oursLabel, expected.oursLabel);
            EXPECT_EQ(hunk.theirsLabel, expected.theirsLabel);
            EXPECT_EQ(hunk.baseLabel, expected.baseLabel);
            EXPECT_EQ(hunk.oursLineRange, expected.oursRange);
            EXPECT_EQ(hunk.theirsLineRange, expected.theirsRange);
            // The anchor is checked for empty ranges too: an empty ours section between "p2" and
            // "q1" has the range {2, 2} and the anchor 2, which keeps its place although it covers
            // no line.
            EXPECT_EQ(hunk.oursAnchor, expected.oursRange.lowerBound);
            EXPECT_EQ(hunk.theirsAnchor, expected.theirsRange.lowerBound);
            ASSERT_NE(document.hunkByID.find(hunk.id), nullptr);
            // The hunk is reachable by index and by id, and both ways must give equal contents.
            EXPECT_EQ(*document.hunkByID.find(hunk.id), hunk);
            // Every line a hunk covers maps back to it.
            for (ConflictSide side : allConflictSides) {
                // An empty range runs the inner loop zero times, so a section that was not found
                // claims no line. For the others, at() throws on a line missing from the map,
                // which fails the test.
                const auto range = hunk.lineRange(side);
                for (int line = range.lowerBound; line < range.upperBound; ++line) {
                    EXPECT_EQ(document.lineToHunkID(side).at(line), hunk.id);
                }
            }
        }
        // A single CRLF in the working text decides the ending. The versions do not count: the
        // CRLF case has a theirs text with plain line feeds, and its section is still found there.
        EXPECT_EQ(document.lineEnding, std::string(test.working).find("\r\n") != std::string::npos ? "\r\n" : "\n");
    }
}

TEST(ConflictParserTest, JoinedSectionsUseLineFeedsAndLineMapsOnlyCoverFoundRanges) {
    const auto result = ConflictParser::parseText("<<<<<<< a\r\n1\r\n2\r\n||||||| b\r\n0\r\n=======\r\n>>>>>>> c\r\n",
                                                  "1\r\n2\r\n", "");
    const auto& hunk = documentOf(result).hunks.at(0);
    // Joined text puts a line feed between lines and none after the last, even though this input
    // uses CRLF.
    EXPECT_EQ(hunk.ours, "1\n2");
    EXPECT_EQ(hunk.base, "0");
    EXPECT_EQ(hunk.theirs, "");
    EXPECT_TRUE(hunk.hasBaseSection());
    EXPECT_TRUE(hunk.isEmpty(ConflictSide::theirs));
    EXPECT_EQ(documentOf(result).oursLineToHunkIndex.size(), 2u);
    EXPECT_TRUE(documentOf(result).theirsLineToHunkIndex.empty());
}

// An opening marker counts only at the start of a line, with exactly seven signs followed by a
// space or the end of the line. Each text here misses that or has no marker at all.
TEST(ConflictParserTest, FilesWithoutABlockResolveToTheirTextAsRead) {
    const char* texts[] = {
        "plain\ntext\n",
        "",
        "x <<<<<<< not at the start\n",
        "<<<<<<<< eight signs\n",
        "<<<<<<<\tafter a tab\n",
        "a\r\nb",
    };
    for (const char* text : texts) {
        // The versions differ from every text in the table, so returning one of them in place of
        // the working text would be noticed.
        const auto result = ConflictParser::parseText(text, "ours", "theirs");
        ASSERT_TRUE(result.isAutoResolve()) << text;
        EXPECT_TRUE(result == ConflictParseResult::autoResolve(text)) << text;
    }
}

TEST(ConflictParserTest, ABlockThatNeverClosesNamesItsOpeningLine) {
    const struct {
        const char* working;
        int line;
    } cases[] = {
        {"1\n2\n3\n4\n<<<<<<< HEAD\nx\n=======\ny\n", 5},
        {"<<<<<<< HEAD\nx\n||||||| base\nb\n", 1},
        // Without "=======" the closing marker is ours content, so the block
        // runs on through the next one and ends without closing.
        {"a\n<<<<<<< HEAD\nx\n>>>>>>> t\nb\n<<<<<<< HEAD\ny\n>>>>>>> t\n", 2},
        {"ok\n<<<<<<< HEAD\na\n=======\nb\n>>>>>>> t\n<<<<<<< HEAD\n", 7},
    };
    for (const auto& test : cases) {
        try {
            ConflictParser::parseText(test.working, "", "");
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "no error for " << test.working;
        } catch (const ConflictParseError& error) {
            EXPECT_EQ(error, ConflictParseError::unterminatedConflict(test.line)) << test.working;
            EXPECT_EQ(error.line(), test.line);
            // The text for the interface and the one from std::exception must be the same
            // sentence.
            EXPECT_EQ(error.errorDescription().value_or(QString()).toStdString(), error.what());
            EXPECT_NE(std::string(error.what()).find(std::to_string(test.line)), std::string::npos) << error.what();
            EXPECT_EQ(error.what(), std::string("The conflict block that opens on line ") + std::to_string(test.line) +
                                        " is never closed.");
        }
    }
}

// Splitting gives one line more than there are line feeds, so "a\n" becomes "a" and "", and even
// empty text has one line. Only the carriage return directly before a feed goes: "a\r\r\nb\rc"
// becomes "a\r" and "b\rc".
TEST(ConflictParserTest, SplitsLinesAtLineFeedsDroppingOneCarriageReturn) {
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\n", {"a", ""}},
        {"a\r\nb\r\n", {"a", "b", ""}},
        {"a\r\r\nb\rc", {"a\r", "b\rc"}},
        {"\n\n", {"", "", ""}},
    };
    for (const auto& test : cases) EXPECT_EQ(ConflictParser::splitLines(test.text), test.lines) << test.text;
}

TEST(ConflictParserTest, ReadsTheWorkingFileAndNamesItWhenItCannotBeRead) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("conflict-parser-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path conflicted = folder / "file.txt";
    const fs::path binary = folder / "binary.dat";
    {
        // Each stream is a temporary that closes at the end of its statement, so the contents are
        // on disk before the parser opens the files.
        std::ofstream(conflicted, std::ios::binary) << "<<<<<<< HEAD\nx\n=======\ny\n>>>>>>> t\n";
        // The bytes FF and FE never occur in UTF-8. The markers around them are complete, so it
        // must be the encoding that makes this file unreadable.
        std::ofstream(binary, std::ios::binary) << "<<<<<<< HEAD\n\xff\xfe\n=======\ny\n>>>>>>> t\n";
    }
    // A link is not followed out of the working tree, and a pipe in the file's
    // place is refused rather than waited on.
    const fs::path linked = folder / "linked.txt";
    const fs::path pipe = folder / "pipe.txt";
    // The link leads to the file that parses well below, so its refusal can only come from its
    // being a link.
    fs::create_symlink(conflicted, linked);
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    const auto result = ConflictParser::parseAndBuild(conflicted, "x\n", "y\n");
    ASSERT_NE(result.document(), nullptr);
    EXPECT_EQ(result.document()->hunks.size(), 1u);

    for (const fs::path& unreadable : {binary, folder / "missing.txt", folder, linked, pipe}) {
        try {
            ConflictParser::parseAndBuild(unreadable, "", "");
            ADD_FAILURE() << "read " << unreadable;
        } catch (const fs::filesystem_error& error) {
            // The error carries the path as it was passed in; for the link that is the link's own
            // path, not its target's.
            EXPECT_EQ(error.path1(), unreadable);
            EXPECT_NE(std::string(error.what()).find(unreadable.string()), std::string::npos) << error.what();
        }
    }
    fs::remove_all(folder);
}

}  // namespace conflict_parser_tests
