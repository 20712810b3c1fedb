// Random and truncated inputs for every output parser of the engine: none may
// crash, hang or break its own invariants. Fixed seed, bounded iterations.
#include <kelvane/Diffing/GitDiffParser.h>
#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/Models/BranchSyncState.h>
#include <kelvane/Models/RangeDiffEntry.h>
#include <kelvane/WorkingTree/WorkingTreeParser.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace parser_fuzz_tests {

using namespace kelvane;
using namespace std::string_literals;

namespace {

// Well-formed inputs for the different parsers, which randomInput cuts and damages. Samples with
// embedded NULs need the s suffix, because a plain literal converted to std::string would end at
// its first NUL.
const std::vector<std::string> samples{
    "diff --git a/f b/f\nindex 1..2 100644\n--- a/f\n+++ b/f\n@@ -1,3 +1,3 @@ ctx\n a\n-b c\n+b d\n c\n"
    "\\ No newline at end of file\n@@ -10 +10,2 @@\n--- x\n+++ y\n+caf\u00e9 \U0001F600\n"
    "diff --git a/i b/i\nBinary files a/i and b/i differ\n",
    " M a\0R  new\0old\0?? u\0UU c\0AM x y\0C  d\0s\0"s,
    "R100\0old\0new\0M\0a\0D\0b\0C075\0c\0d\0"s,
    "R087\told\tnew\nA\tn\nM\tm\n",
    "refs/heads/main\0origin\0refs/remotes/origin/main\0[ahead 1, behind 2]\n"
    "refs/heads/x\0.\0refs/heads/main\0\n"s,
    "1:  abc1234 ! 1:  def5678 Subject\n    @@ f\n    -a\n    +b\n-:  ------- > 2:  0123456 Added\n",
};

// Fragments that mean something to at least one parser, next to ones meant to upset them: a line
// number too large for 64 bits, a lone NUL, combining and joined characters, and incomplete UTF-8
// such as "\xc3", which may or may not be completed by whatever piece lands after it.
const std::vector<std::string> pieces{
    "@@ ", "@@ -1,2 +1,2 @@", "@@ -0,0 +1 @@", "@@ -99999999999999999999 +1 @@", "\n", "\0"s, "\t", " ", "-", "+",
    "--- ", "+++ ", "diff --git ", "\\ No newline at end of file", "R", "C", "U", "M", "A", "D", "?", "R100", "[", "]",
    "ahead ", "behind ", "gone", ",", ":", "=", "!", "<", ">", "-------", "abc1234", "refs/heads/", "refs/remotes/o/",
    "\u00e9", "e\u0301", "\u6771", "\U0001F468\u200D\U0001F469", "\xff", "\xc3", "\xe2\x82", "\r", "\r\n", "a", "_1",
};

// Draws one of four kinds of input with equal chance. All randomness comes from the caller's
// generator, so a fixed seed repeats the same series; an extra draw here changes the inputs that
// follow.
std::string randomInput(std::mt19937& rng) {
    std::uniform_int_distribution<int> kind(0, 3);
    std::string text;
    switch (kind(rng)) {
        case 0: {  // a sample cut at a random point
            const auto& sample = samples[rng() % samples.size()];
            // The + 1 lets the cut fall after the last byte too, so both the empty text and the
            // whole sample can come out.
            text = sample.substr(0, rng() % (sample.size() + 1));
            break;
        }
        case 1: {  // a sample with random bytes flipped, deleted or duplicated
            text = samples[rng() % samples.size()];
            // One to eight edits. Erasing can empty the text, and the loop must stop then, since
            // the modulo by text.size() below would divide by zero.
            for (int edits = 1 + static_cast<int>(rng() % 8); edits > 0 && !text.empty(); --edits) {
                std::size_t at = rng() % text.size();
                switch (rng() % 3) {
                    case 0: text[at] = static_cast<char>(rng()); break;
                    // Asks for 1 to 4 bytes; erase stops at the end of the text if fewer are left.
                    case 1: text.erase(at, 1 + rng() % 4); break;
                    // substr makes a copy first, so the text is not inserted from its own moving
                    // storage. A length of 0 leaves it unchanged.
                    default: text.insert(at, text.substr(at, rng() % 16)); break;
                }
            }
            break;
        }
        case 2: {  // structural pieces in random order
            for (int n = static_cast<int>(rng() % 60); n > 0; --n) text += pieces[rng() % pieces.size()];
            break;
        }
        default: {  // raw bytes
            for (int n = static_cast<int>(rng() % 200); n > 0; --n) text += static_cast<char>(rng());
            break;
        }
    }
    return text;
}

}  // namespace

TEST(ParserFuzzTest, RandomAndTruncatedInputsNeverBreakAParser) {
    std::mt19937 rng(20261213);
    const GitDiffParser diffParser;
    const WorkingTreeParser treeParser;
    for (int iteration = 0; iteration < 6000; ++iteration) {
        std::string input = randomInput(rng);
        // Prints the input in escaped form when a check fails, so that the failing case can be
        // reproduced without counting iterations.
        SCOPED_TRACE(::testing::PrintToString(input));

        auto hunks = diffParser.parse(input);
        for (std::size_t h = 0; h < hunks.size(); ++h) {
            ASSERT_EQ(hunks[h].id, static_cast<int>(h));
            ASSERT_EQ(hunks[h].hasNoNewlineAtEnd, hunks[h].noNewlineSide.has_value());
            // Line ids must rise strictly from 0 or more, but gaps are accepted; hunk and segment
            // ids must equal their positions.
            int lastId = -1;
            for (const auto& line : hunks[h].lines) {
                ASSERT_GT(line.id, lastId);
                lastId = line.id;
                for (std::size_t s = 0; s < line.segments.size(); ++s) ASSERT_EQ(line.segments[s].id, static_cast<int>(s));
                // The bytes of a line must occur in the input as one unbroken run, ill-formed ones
                // included. An empty line passes trivially, as find returns 0 for it.
                ASSERT_NE(input.find(hunks[h].bytesOf(line)), std::string::npos);
            }
        }

        auto status = treeParser.parseStatusOutput(input);
        for (const auto& path : status.conflictedFiles()) ASSERT_TRUE(status.files().contains(path));
        // The results of these calls are dropped: they only have to return for whatever input they
        // get.
        treeParser.parseFilesNullDelimited(input);
        treeParser.parseFilesNewlineDelimited(input);
        BranchSyncState::parse(input);
        BranchSyncState::parseTrack(input);
        Upstream::parseAbbreviatedName(input);
        AheadBehind::parseLeftRightCount(input);
        for (const auto& entry : RangeDiffEntry::parse(input)) {
            ASSERT_NE(input.find(entry.subject), std::string::npos);
        }

        // Tokens must cover the input without loss, overlap or reordering, so joining them gives
        // it back byte for byte.
        auto tokens = GitDiffParser::tokenize(input);
        std::string joined;
        for (const auto& token : tokens) joined += token;
        ASSERT_EQ(joined, input);
    }
}

TEST(ParserFuzzTest, RandomPairsGiveSegmentsThatRebuildBothLines) {
    std::mt19937 rng(7);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        std::string oldText, newText;
        for (int n = static_cast<int>(rng() % 30); n > 0; --n) oldText += pieces[rng() % pieces.size()];
        for (int n = static_cast<int>(rng() % 30); n > 0; --n) newText += pieces[rng() % pieces.size()];
        // Both sides draw on the same pieces and therefore often share words. Segments must keep
        // the given bytes even where they are not valid UTF-8, since the pieces include some that
        // are not.
        auto [o, n] = GitDiffParser::wordDiff(oldText, newText);
        std::string rebuiltOld, rebuiltNew;
        for (const auto& s : o) rebuiltOld += s.text;
        for (const auto& s : n) rebuiltNew += s.text;
        ASSERT_EQ(rebuiltOld, oldText);
        ASSERT_EQ(rebuiltNew, newText);
    }
}

namespace {

// What the incremental reader gives for `input` cut at random, with the
// lines its observer saw joined back with line feeds.
std::pair<std::vector<DiffHunk>, std::string> readInPieces(const std::string& input, std::mt19937& rng,
                                                           std::size_t largestPiece) {
    std::string seen;
    GitDiffParser::Incremental reading([&seen](std::string_view line) { seen.append(line).append("\n"); });
    // The position moves by the size drawn, which may be 0, so empty pieces are fed in as well.
    // largestPiece must be at least 1, or the loop would never advance.
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t size = std::min<std::size_t>(rng() % (largestPiece + 1), input.size() - at);
        reading.add(std::string_view(input).substr(at, size));
        at += size;
    }
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_EQ(reading.bytes(), input.size());
    // The order matters: braces evaluate left to right, so finish() runs before seen is copied,
    // and a last line reported only at the end is still included.
    return {reading.finish(), seen};
}

}  // namespace

// Read in pieces as git writes them, any diff gives what the whole text
// gives. Its lines read as the text with ill-formed bytes replaced, which the
// observer sees, and each keeps the bytes git printed for its patches.
TEST(ParserFuzzTest, ReadingInPiecesGivesWhatTheWholeTextGives) {
    std::mt19937 rng(15);
    const GitDiffParser parser;
    for (int iteration = 0; iteration < 3000; ++iteration) {
        const std::string input = randomInput(rng);
        SCOPED_TRACE(::testing::PrintToString(input));
        const std::string text = repairedUTF8(input);
        // Pieces of at most 1 to 40 bytes often split a multi-byte character, a "\r\n" or a
        // header.
        auto [hunks, seen] = readInPieces(input, rng, 1 + rng() % 40);
        ASSERT_EQ(hunks, parser.parse(input));
        for (const auto& hunk : hunks) {
            for (const auto& line : hunk.lines) {
                ASSERT_TRUE(isValidUTF8(line.text()));
                ASSERT_EQ(repairedUTF8(std::string(hunk.bytesOf(line))), line.text());
                // With nothing to replace in the whole input, the stored bytes and the readable
                // text must be identical.
                if (isValidUTF8(input)) {
                    ASSERT_EQ(hunk.bytesOf(line), line.text());
                }
            }
        }
        // The observer's lines are joined with a feed after each, so "a\nb" comes back as
        // "a\nb\n", while an empty text stays empty.
        ASSERT_EQ(seen, text.empty() || text.back() == '\n' ? text : text + "\n");
    }
    // Big enough for the parallel word comparison and several text chunks,
    // with a line longer than a chunk.
    std::string big = "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1,40001 +1,40001 @@\n";
    // Each pair differs in its value and in how the accented letter is composed, and the removed
    // line holds an ill-formed byte, so the repair of text is exercised throughout.
    for (int i = 0; i < 20000; ++i) {
        big += "-row " + std::to_string(i) + " caf\u00e9 \xff value " + std::to_string(i * 7) + "\n";
        big += "+row " + std::to_string(i) + " cafe\u0301 value " + std::to_string(i * 11) + "\n";
    }
    big += "-" + std::string(3 << 20, 'x') + "\n+" + std::string(3 << 20, 'y') + "\n";
    big += " end\n\\ No newline at end of file";
    // Pieces of at most 100,000 bytes spread each of the 3 MiB lines over more than thirty calls.
    auto [hunks, seen] = readInPieces(big, rng, 100'000);
    EXPECT_EQ(hunks, parser.parse(big));
    // The leading "-" is not part of the bytes, but the ill-formed \xff is, although the line's
    // text has it replaced.
    EXPECT_EQ(hunks.at(0).bytesOf(hunks[0].lines.at(0)), "row 0 caf\u00e9 \xff value 0");
}

}  // namespace parser_fuzz_tests
