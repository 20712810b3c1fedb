/*
 * Feeds diff text to GitDiffParser and checks the hunks, line types, ids and highlighted segments
 * that come back. Small inputs are compared through bracketed pictures built by picture and
 * render, while large generated diffs are compared pair by pair with wordDiff, which serves as the
 * reference for a pair compared alone. The tests of Incremental hand the same text over in pieces
 * and hold finish to the result of parse; there keepCopy comes before the first add, and takeCopy
 * after finish. The last group runs git in a temporary fixture repository, so that the parser also
 * meets git's own output.
 */
#include <kelvane/Diffing/GitDiffParser.h>
#include <kelvane/Extensions/StringExtensions.h>

#include "Support/GitFixture.h"

#include <gtest/gtest.h>

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/utf8.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace git_diff_parser_tests {

using namespace kelvane;
using kelvane::testing::GitFixture;
using LineType = DiffLine::LineType;
using Side = DiffHunk::NoNewlineSide;

namespace {

// Builds a new parser for each call, so no hunk number, open hunk or work budget can carry over
// from one text to the next.
std::vector<DiffHunk> parse(const std::string& text) { return GitDiffParser().parse(text); }

// A line's text with each run of highlighted segments in brackets.
std::string render(const std::vector<Segment>& segments) {
    // A bracket is written only where the highlight flag changes, so neighbouring highlighted
    // segments share one pair. The segments "    ", "return ", highlighted "a + " and plain "b"
    // give "    return [a + ]b".
    std::string s;
    bool inside = false;
    for (const auto& seg : segments) {
        if (seg.isHighlighted != inside) s += seg.isHighlighted ? "[" : "]";
        inside = seg.isHighlighted;
        s += seg.text;
    }
    // A highlight that runs to the end of the line meets no plain segment to close it, as in
    // "[bar_1" at the end of a text, so the bracket is closed here.
    if (inside) s += "]";
    return s;
}

// A compact picture of a hunk's lines: "-text", "+text", " text".
std::vector<std::string> picture(const DiffHunk& hunk) {
    // Ids and hunk headers are left out of the picture, so tests that care about them check them
    // separately. An unchanged empty line appears as a single space, the marker alone.
    std::vector<std::string> out;
    for (const auto& line : hunk.lines) {
        char marker = line.type == LineType::added ? '+' : line.type == LineType::removed ? '-' : ' ';
        out.push_back(marker + render(line.segments));
    }
    return out;
}

// Three hunks with pairs enough for the parallel path: non-ASCII text,
// ill-formed bytes, carriage returns, and a last line without a newline.
std::string threeHunkDiff(bool identicalPair) {
    // The header counts have to agree with the body, because the parser uses them to find where a
    // hunk ends. One round of the inner loop writes three lines, but only two per side: the
    // context line counts on both sides, the removed and added lines on one each. So 4000 rounds
    // announce 8000 lines per side and write 12000 lines.
    std::string diff = "diff --git a/f b/f\n--- a/f\n+++ b/f\n";
    for (int h = 0; h < 3; ++h) {
        std::string body;
        int counted = 0;
        // Only the middle hunk gets the identical pair, which adds one line to each side and makes
        // its counts 8001. The parser merges such a pair into one unchanged line, and that is the
        // case callers ask for with the flag.
        if (identicalPair && h == 1) {
            body += "-same\n+same\n";
            ++counted;
        }
        for (int i = 0; i < 4000; ++i, counted += 2) {
            // Hunk number times 10000 plus the round keeps the number unique over the whole diff,
            // since a hunk has only 4000 rounds. No removed line therefore repeats another one.
            const std::string n = std::to_string(h * 10000 + i);
            body += " context " + n + "\n";
            body += "-old caf\u00e9 " + n + " and some words" + (i % 5 == 0 ? " \xff" : "") + (i % 3 == 0 ? "\r" : "") + "\n";
            body += "+new caf\u00e9 " + n + " and other words \U0001F600\n";
        }
        const std::string count = std::to_string(counted);
        diff += "@@ -" + std::to_string(1 + h * 10000) + "," + count + " +" + std::to_string(1 + h * 10000) + "," +
                count + " @@\n" + body;
    }
    // The marker follows the last added line of the third hunk, so only that hunk lacks a final
    // newline, and only on its new side.
    return diff + "\\ No newline at end of file\n";
}

// Ids are read in line order, so a test sees a gap, a repeat or a wrong start as a difference
// between the two vectors.
std::vector<int> lineIds(const DiffHunk& hunk) {
    std::vector<int> ids;
    for (const auto& line : hunk.lines) ids.push_back(line.id);
    return ids;
}

// Every hunk with readable counts holds exactly the lines they announce.
void expectCountsMatch(const std::vector<DiffHunk>& hunks) {
    for (const auto& hunk : hunks) {
        int oldStart = 0, oldCount = 1, newStart = 0, newCount = 1;
        // sscanf returns how many numbers it read. A header that leaves a count out, such as "@@
        // -0,0 +1 @@", stops at three, so its hunk is passed over rather than checked against a
        // guessed count.
        if (std::sscanf(hunk.header.c_str(), "@@ -%d,%d +%d,%d @@", &oldStart, &oldCount, &newStart, &newCount) != 4) {
            continue;
        }
        int oldLines = 0, newLines = 0;
        // An unchanged line passes both tests and counts on both sides, just as git counts it in
        // the header.
        for (const auto& line : hunk.lines) {
            if (line.type != LineType::added) ++oldLines;
            if (line.type != LineType::removed) ++newLines;
        }
        EXPECT_EQ(oldLines, oldCount) << hunk.header;
        EXPECT_EQ(newLines, newCount) << hunk.header;
    }
}

}  // namespace

TEST(GitDiffParserTest, TextWithoutHunksGivesNothing) {
    // The last text holds a line that starts with a plus sign, yet no hunk header came before it,
    // so it must not open a hunk by itself.
    for (const char* text : {"", "\n", "diff --git a/x b/x\nindex 1..2 100644\n--- a/x\n+++ b/x\n",
                             "diff --git a/i.png b/i.png\nBinary files a/i.png and b/i.png differ\n",
                             "just some text\n+not in a hunk\n"}) {
        EXPECT_TRUE(parse(text).empty()) << text;
    }
}

TEST(GitDiffParserTest, HunksAndLinesAreNumberedAndHeadersLoseTheContextHint) {
    auto hunks = parse(
        "diff --git a/f b/f\n--- a/f\n+++ b/f\n"
        "@@ -1,2 +1,2 @@ func load() {\n a\n-b\n+c\n"
        "@@ -10 +10 @@\n-x\n+y\n");
    ASSERT_EQ(hunks.size(), 2u);
    EXPECT_EQ(hunks[0].id, 0);
    EXPECT_EQ(hunks[1].id, 1);
    // The hint "func load() {" is cut off but one space stays after the closing marks. The second
    // header ends up with the same trailing space although its input had none.
    EXPECT_EQ(hunks[0].header, "@@ -1,2 +1,2 @@ ");
    EXPECT_EQ(hunks[1].header, "@@ -10 +10 @@ ");
    // Line ids begin again at 0 in each hunk, so a line is identified only by its hunk id and line
    // id together.
    EXPECT_EQ(lineIds(hunks[0]), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(lineIds(hunks[1]), (std::vector<int>{0, 1}));
    // The cut comes right after the first closing pair of marks, whatever follows: a third mark
    // and a later pair are dropped with the hint. A header with no closing pair is returned
    // unchanged.
    EXPECT_EQ(GitDiffParser::stripContextHint("@@ -1 +1 @@@ x @@"), "@@ -1 +1 @@ ");
    EXPECT_EQ(GitDiffParser::stripContextHint("@@ broken"), "@@ broken");
}

TEST(GitDiffParserTest, NoNewlineMarkerSides) {
    struct Case {
        std::string text;
        std::optional<Side> side;
        std::size_t lines;
    };
    const std::string marker = "\\ No newline at end of file\n";
    // The side comes from the line just before the marker: removed means old, added means new, and
    // a context line stands for both. Markers after both a removed and an added line add up to
    // both.
    const std::vector<Case> cases{
        {"@@ -1 +1 @@\n-x\n" + marker + "+y\n" + marker, Side::both, 2},
        {"@@ -1 +1 @@\n-x\n+y\n" + marker, Side::new_, 2},
        {"@@ -1 +1 @@\n-x\n" + marker + "+y\n", Side::old, 2},
        {"@@ -1 +1 @@\n x\n" + marker, Side::both, 1},
        {"@@ -1 +1 @@\n-x\n+y\n", std::nullopt, 2},
    };
    for (const auto& c : cases) {
        auto hunks = parse(c.text);
        ASSERT_EQ(hunks.size(), 1u) << c.text;
        EXPECT_EQ(hunks[0].hasNoNewlineAtEnd, c.side.has_value()) << c.text;
        EXPECT_EQ(hunks[0].noNewlineSide, c.side) << c.text;
        // The marker is no line of the hunk. The first case has four body lines in its text but
        // only two in the result.
        EXPECT_EQ(hunks[0].lines.size(), c.lines) << c.text;
    }
    // A marker with no hunk open is ignored.
    EXPECT_TRUE(parse(marker).empty());
}

TEST(GitDiffParserTest, WordHighlightsOfPairs) {
    struct Case {
        std::string name, body;
        std::vector<std::string> expected;
    };
    // Whole tokens are highlighted, trailing white space included, which is why "x = " is
    // bracketed as one. Differing indentation stays plain. In a run of three removed and two added
    // lines only the last removed and the first added are compared, here c with d; the others keep
    // no highlight.
    const std::vector<Case> cases{
        {"worked example", "@@ -1 +1 @@\n-    return a + b\n+    return a - b\n",
         {"-    return [a + ]b", "+    return [a - ]b"}},
        {"empty added line", "@@ -1 +1 @@\n-foo\n+\n", {"-[foo]", "+"}},
        {"indentation only", "@@ -1 +1 @@\n-  x\n+    x\n", {"-  x", "+    x"}},
        {"only the adjacent pair is compared", "@@ -1,5 +1,4 @@\n-a\n-b\n-c\n+d\n+e\n",
         {"-a", "-b", "-[c]", "+[d]", "+e"}},
        {"pair inside context", "@@ -1,3 +1,3 @@\n ctx\n-let x = foo(bar_1)\n+let y = foo(bar_2)\n",
         {" ctx", "-let [x = ]foo([bar_1])", "+let [y = ]foo([bar_2])"}},
        {"added then removed is no pair", "@@ -1 +1 @@\n+new\n-old\n", {"+new", "-old"}},
    };
    for (const auto& c : cases) {
        auto hunks = parse(c.body);
        ASSERT_EQ(hunks.size(), 1u) << c.name;
        EXPECT_EQ(picture(hunks[0]), c.expected) << c.name;
    }
}

TEST(GitDiffParserTest, WorkedExampleSegmentsInDetail) {
    // Segment ids count from 0 on each side separately. The indentation is a segment of its own,
    // and the tokens after it follow in order, so the text of the segments joined together is the
    // line again.
    auto [oldSegments, newSegments] = GitDiffParser::wordDiff("    return a + b", "    return a - b");
    EXPECT_EQ(oldSegments, (std::vector<Segment>{{0, "    ", false}, {1, "return ", false}, {2, "a + ", true}, {3, "b", false}}));
    EXPECT_EQ(newSegments, (std::vector<Segment>{{0, "    ", false}, {1, "return ", false}, {2, "a - ", true}, {3, "b", false}}));
    auto [emptyOld, emptyNew] = GitDiffParser::wordDiff("", "   ");
    // An empty line has no segments at all, not one empty segment. The other side holds only
    // indentation, which is not highlighted even though it has no counterpart.
    EXPECT_TRUE(emptyOld.empty());
    EXPECT_EQ(emptyNew, (std::vector<Segment>{{0, "   ", false}}));
}

TEST(GitDiffParserTest, IdenticalPairBecomesUnchangedUnlessAMarkerIsPresent) {
    // The context line has id 0 and the removed line id 1. The merged line keeps the removed
    // line's id and turns into an unchanged one.
    auto merged = parse("@@ -1,2 +1,2 @@\n ctx\n-same\n+same\n");
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(picture(merged[0]), (std::vector<std::string>{" ctx", " same"}));
    EXPECT_EQ(lineIds(merged[0]), (std::vector<int>{0, 1}));  // the added line's id 2 is gone

    // Here the two lines differ in their final newline, which their texts do not show. Merging
    // them would make a real change vanish from the hunk.
    auto kept = parse("@@ -1 +1 @@\n-same\n\\ No newline at end of file\n+same\n");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(picture(kept[0]), (std::vector<std::string>{"-same", "+same"}));
}

TEST(GitDiffParserTest, CanonicallyEquivalentPairStaysAChangeWithoutHighlights) {
    // "café" composed vs decomposed: the same text to a reader, different bytes
    // to git. Keeping the pair keeps the change stageable.
    auto hunks = parse("@@ -1 +1 @@\n-caf\u00e9 ol\u00e9\n+cafe\u0301 ole\u0301\n");
    ASSERT_EQ(hunks.size(), 1u);
    ASSERT_EQ(hunks[0].lines.size(), 2u);
    EXPECT_EQ(hunks[0].lines[0].type, LineType::removed);
    EXPECT_EQ(hunks[0].lines[1].type, LineType::added);
    // Comparing by normal form must silence the highlights only. The types checked above show that
    // the pair was not merged, as one with identical bytes would be.
    for (const auto& line : hunks[0].lines) {
        for (const auto& seg : line.segments) EXPECT_FALSE(seg.isHighlighted) << seg.text;
    }
}

// Every code point of the first plane, after a letter, beside its neighbours
// and itself: a text and its composed form highlight nothing against each
// other, whichever way the tokens reach their normal form.
TEST(GitDiffParserTest, EveryTextMatchesItsComposedForm) {
    // ICU owns the instance returned here, so it is never deleted. On failure the pointer is null,
    // which the assertion below catches before it is used.
    const icu::Normalizer2* nfc = [] {
        UErrorCode status = U_ZERO_ERROR;
        return icu::Normalizer2::getNFCInstance(status);
    }();
    ASSERT_NE(nfc, nullptr);
    auto append = [](std::string& text, UChar32 c) {
        // Surrogates have no UTF-8 form, and U8_APPEND_UNSAFE does not check its input, so they
        // are replaced first. Control characters, line breaks among them, become x as well. The
        // first block needs this for c - 1 too, which is -1 when c is 0.
        if (U_IS_SURROGATE(c) || c < 0x20 || c > 0x10FFFF) c = 'x';
        char bytes[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(bytes, length, c);
        text.append(bytes, static_cast<std::size_t>(length));
    };
    int checked = 0;
    // Each text covers 64 code points, in groups of a letter, c, c + 1, c - 1 and c again, closed
    // by a space. For U+0301 that is "a" followed by U+0301, U+0302, U+0300 and U+0301, so marks
    // meet in differing orders. The last c + 1 is U+10000, which takes four bytes.
    for (UChar32 block = 0; block < 0x10000; block += 0x40) {
        std::string text;
        for (UChar32 c = block; c < block + 0x40; ++c) {
            text += "a";
            append(text, c);
            append(text, c + 1);
            append(text, c - 1);
            append(text, c);
            text += " ";
        }
        UErrorCode status = U_ZERO_ERROR;
        std::string composed;
        icu::StringByteSink<std::string> sink(&composed);
        nfc->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr, status);
        ASSERT_TRUE(U_SUCCESS(status));
        // A text already in composed form would be compared with itself, which proves nothing, so
        // the block is skipped and not counted.
        if (composed == text) continue;
        ++checked;
        // Both directions are tried, so the text that still has to be normalized is once the old
        // side and once the new one.
        for (const auto& side : {GitDiffParser::wordDiff(text, composed), GitDiffParser::wordDiff(composed, text)}) {
            for (const auto& segment : side.first) ASSERT_FALSE(segment.isHighlighted) << std::hex << block << " " << segment.text;
            for (const auto& segment : side.second) ASSERT_FALSE(segment.isHighlighted) << std::hex << block << " " << segment.text;
        }
    }
    // Guards against a loop that skips nearly everything: more than 40 blocks must really have
    // differed from their composed form.
    EXPECT_GT(checked, 40);
}

TEST(GitDiffParserTest, StrayTextInsideAHunkIsSkippedWithoutUsingAnId) {
    // The stray line starts with none of the body markers. It does not come between the lines
    // around it either: a and b still form a pair and get highlights.
    auto hunks = parse("@@ -1,2 +1,2 @@\n-a\nsimilarity index 90%\n+b\n c\n");
    ASSERT_EQ(hunks.size(), 1u);
    EXPECT_EQ(picture(hunks[0]), (std::vector<std::string>{"-[a]", "+[b]", " c"}));
    EXPECT_EQ(lineIds(hunks[0]), (std::vector<int>{0, 1, 2}));
}

TEST(GitDiffParserTest, TheHeaderCountsDecideWhereAHunkEnds) {
    // Lines whose text begins like a file header belong to the body.
    auto hunks = parse(
        "diff --git a/q.sql b/q.sql\n--- a/q.sql\n+++ b/q.sql\n"
        "@@ -1,3 +1,3 @@\n--- a comment\n+++ counter\n same\n-last\n+LAST\n"
        "\n    indented message text after the body\n"
        "diff --git a/r b/r\n--- a/r\n+++ b/r\n@@ -0,0 +1 @@\n+r\n");
    // Traced for the first hunk, which announces three lines per side: "--- a comment" makes the
    // old count 1, "+++ counter" the new count 1, " same" brings both to 2, and "-last" and
    // "+LAST" bring both to 3. The body is then complete, so the indented message text below it is
    // not taken for context, although it begins with a space.
    ASSERT_EQ(hunks.size(), 2u);
    EXPECT_EQ(picture(hunks[0]), (std::vector<std::string>{"-[-- a comment]", "+[++ counter]", " same", "-[last]", "+[LAST]"}));
    expectCountsMatch(hunks);
    // The old side announces no lines and the new side leaves its count out, which means one line.
    EXPECT_EQ(picture(hunks[1]), (std::vector<std::string>{"+r"}));

    // Headers without readable counts end at the next hunk header, as text.
    auto loose = parse("@@ -a +b @@\n-x\n+y\n z\n");
    // With letters in place of numbers there is nothing to count down, so the three body lines are
    // taken by their markers alone.
    ASSERT_EQ(loose.size(), 1u);
    EXPECT_EQ(loose[0].lines.size(), 3u);
}

TEST(GitDiffParserTest, BareEmptyContextLinesCountWhileTheBodyIsOpen) {
    // The second body line is empty, without even the leading space of a context line. It must
    // count on both sides: " a", the empty line and the change make up the three lines announced
    // for each.
    auto hunks = parse("@@ -1,3 +1,3 @@\n a\n\n-b\n+c\n");
    ASSERT_EQ(hunks.size(), 1u);
    EXPECT_EQ(picture(hunks[0]), (std::vector<std::string>{" a", " ", "-[b]", "+[c]"}));
}

// A hunk of long lines drawn from a two-word vocabulary makes every pair an
// expensive search. The work is bounded for the whole parse, not only per
// pair: the later of these pairs fall back to coarse highlights, while an
// ordinary pair still gets its exact ones.
TEST(GitDiffParserTest, WordHighlightWorkIsBoundedPerParse) {
    // The larger diff is compared on several threads, in batches.
    for (const int pairs : {120, 320}) {
        // Names the diff size in the failure messages, since the assertions below run for both
        // sizes.
        SCOPED_TRACE(pairs);
        // The seed is set anew for each size, so every run builds the same texts. The arithmetic
        // is unsigned and wraps around without undefined behaviour.
        std::uint32_t seed = 12345;
        auto randomLine = [&] {
            std::string line;
            for (int i = 0; i < 600; ++i) {
                seed = seed * 1103515245u + 12345u;
                // Bit 16 picks the word because the lowest bits of such a generator repeat after
                // very short periods; the lowest one merely alternates. A line has 600 words of
                // two characters, 1200 in all.
                line += (seed >> 16) & 1 ? "a " : "b ";
            }
            return line;
        };
        // The one extra line per side is the ordinary pair appended after the expensive ones.
        std::string diff = "@@ -1," + std::to_string(pairs + 1) + " +1," + std::to_string(pairs + 1) + " @@\n";
        std::vector<std::pair<std::string, std::string>> texts;
        for (int i = 0; i < pairs; ++i) {
            texts.emplace_back(randomLine(), randomLine());
            diff += "-" + texts.back().first + "\n+" + texts.back().second + "\n";
        }
        // The ordinary pair stands last, after the expensive ones have used up their work, so it
        // shows that a cheap comparison still gets exact highlights then.
        diff += "-    return a + b\n+    return a - b\n";

        auto hunks = parse(diff);
        ASSERT_EQ(hunks.size(), 1u);
        ASSERT_EQ(hunks[0].lines.size(), 2u * pairs + 2);
        int coarse = 0;
        for (int i = 0; i < pairs; ++i) {
            // Compared by itself, a pair does not share its work limit with the others. A
            // difference from the parsed segments therefore means that the parse fell back to
            // coarse ones. The removed line of pair i sits at 2 * i, since the hunk has no context
            // lines.
            const auto exact = GitDiffParser::wordDiff(texts[i].first, texts[i].second);
            if (hunks[0].lines[2 * i].segments != exact.first) ++coarse;
            // Coarse highlights may only change how the line is split and marked, never its text.
            EXPECT_EQ(hunks[0].lines[2 * i].text(), texts[i].first);
        }
        // More than 30 of 120 pairs, or 80 of 320, have to be coarse. Without a limit for the
        // whole parse the count would be 0 and the test would fail here.
        EXPECT_GT(coarse, pairs / 4);
        EXPECT_EQ(render(hunks[0].lines[2 * pairs].segments), "    return [a + ]b");
        EXPECT_EQ(render(hunks[0].lines[2 * pairs + 1].segments), "    return [a - ]b");
    }
}

// A diff big enough to have its pairs compared on several threads: each
// pair's segments are exactly those of comparing the pair alone, in whichever
// batch it fell, and identical pairs still become one unchanged line.
TEST(GitDiffParserTest, ABigDiffHighlightsEveryPairAsAlone) {
    // Mixes ASCII words with accented letters, CJK, an emoji and punctuation, so that pairs share
    // some tokens and differ in others.
    static const char* words[] = {"données", "commit", "Ærø", "buffer", "日本語", "hash", "naïve", "😀", "tree", "= 1;"};
    std::uint32_t seed = 7;
    auto randomLine = [&] {
        std::string line = "    ";
        for (int i = 0; i < 12; ++i) {
            seed = seed * 1103515245u + 12345u;
            line += std::string(words[(seed >> 16) % std::size(words)]) + (i % 3 == 2 ? ", " : " ");
        }
        return line;
    };
    struct Pair {
        std::string oldText, newText;
    };
    std::vector<std::vector<Pair>> hunkPairs(2);
    std::string diff;
    for (auto& pairs : hunkPairs) {
        const int count = 2500;
        // The counts are one above the number of pairs because the context line at the top counts
        // on both sides as well.
        diff += "@@ -1," + std::to_string(count + 1) + " +1," + std::to_string(count + 1) + " @@ f()\n context\n";
        for (int i = 0; i < count; ++i) {
            // An empty new text only signals that the pair should be identical; randomLine never
            // returns one, as its lines start with four spaces. It happens for i = 7, 507, 1007,
            // 1507 and 2007, five times per hunk.
            Pair pair{randomLine(), i % 500 == 7 ? std::string() : randomLine()};
            if (pair.newText.empty()) pair.newText = pair.oldText;  // merges into one unchanged line
            diff += "-" + pair.oldText + "\n+" + pair.newText + "\n";
            pairs.push_back(std::move(pair));
        }
    }
    // Keeps the input large enough for the comparison on several threads, should someone shorten
    // the words or lower the count.
    ASSERT_GT(diff.size(), 800'000u);

    auto hunks = parse(diff);
    ASSERT_EQ(hunks.size(), 2u);
    for (std::size_t h = 0; h < hunks.size(); ++h) {
        const auto& lines = hunks[h].lines;
        // Starts after the context line. From here the index advances by 2 for a changed pair and
        // by 1 for a merged one, so one wrongly merged pair would shift everything after it.
        std::size_t at = 1;
        for (const auto& pair : hunkPairs[h]) {
            ASSERT_LT(at, lines.size());
            if (pair.oldText == pair.newText) {
                EXPECT_EQ(lines[at].type, LineType::unchanged);
                EXPECT_EQ(lines[at].text(), pair.oldText);
                at += 1;
                continue;
            }
            const auto exact = GitDiffParser::wordDiff(pair.oldText, pair.newText);
            ASSERT_EQ(lines[at].type, LineType::removed);
            ASSERT_EQ(lines[at + 1].type, LineType::added);
            EXPECT_EQ(lines[at].segments, exact.first) << "hunk " << h << ", line " << at;
            EXPECT_EQ(lines[at + 1].segments, exact.second) << "hunk " << h << ", line " << at + 1;
            at += 2;
        }
        // All lines are accounted for, with nothing left over at the end of the hunk.
        EXPECT_EQ(at, lines.size());
    }
}

// A big diff's highlights are worked out when first read: lines read from
// several threads at once, in different orders, get what reading them all
// at once gives.
TEST(GitDiffParserTest, ABigDiffsHighlightsAreTheSameWhicheverThreadReadsThemFirst) {
    const std::string diff = threeHunkDiff(false);
    // Two separate parses of one text: the highlights of the first are worked out up front, those
    // of the second only when the threads below read them.
    auto expected = parse(diff);
    GitDiffParser::workOutHighlights(expected);
    const auto hunks = parse(diff);
    // The pointers stay valid because hunks is const and keeps its lines in place until the
    // threads have been joined.
    std::vector<const DiffLine*> lines;
    for (const auto& hunk : hunks) {
        for (const auto& line : hunk.lines) lines.push_back(&line);
    }
    // Sized in full before the threads start. Each thread writes only its own row, so the results
    // need no lock, and the lines being read are all that the threads share.
    std::vector<std::vector<std::vector<Segment>>> seen(4, std::vector<std::vector<Segment>>(lines.size()));
    std::vector<std::thread> readers;
    for (std::size_t t = 0; t < seen.size(); ++t) {
        readers.emplace_back([&, t] {
            for (std::size_t k = 0; k < lines.size(); ++k) {
                // Odd threads walk from the last line to the first. Even ones jump by 7919, a
                // prime that does not divide the 36000 lines, so they still visit each line
                // exactly once. Thread 0 reads 0, 7919, 15838 and so on; thread 2 does the same
                // starting from 2000.
                const std::size_t i = t % 2 == 0 ? (k * 7919 + t * 1000) % lines.size() : lines.size() - 1 - k;
                // The cast takes a plain copy of the segments, so the result can be compared after
                // the threads have ended.
                seen[t][i] = static_cast<std::vector<Segment>>(lines[i]->segments);
            }
        });
    }
    // All threads must have finished before seen is read below.
    for (auto& reader : readers) reader.join();
    std::size_t at = 0;
    std::size_t highlighted = 0;
    for (const auto& hunk : expected) {
        for (const auto& line : hunk.lines) {
            for (const auto& reading : seen) ASSERT_EQ(line.segments, reading[at]) << "line " << at;
            highlighted += line.segments.size() > 1 ? 1 : 0;
            ++at;
        }
    }
    EXPECT_GT(highlighted, 20000u);
}

// A diff read while git writes it has each pair highlighted as the plain
// comparison of that pair, whether or not hunks without a final newline,
// which compare a pair of identical texts after all and the pairs after it,
// come before and after the big one (second round).
TEST(GitDiffParserTest, HighlightsOfADiffReadInPiecesAreThoseOfThePlainComparison) {
    struct Case {
        const char* name;
        std::string oldText, newText;
    };
    // Each of the 5000 words takes at least 6 bytes, so the text is longer than 30000 bytes and
    // the replacement at 20000 lies inside it. The six bytes replaced make room for "café ", also
    // six bytes in UTF-8, so both texts are equally long and only the new one is non-ASCII.
    const std::string longOld = [] {
        std::string text;
        for (int i = 0; i < 5000; ++i) text += "word" + std::to_string(i % 97) + (i % 11 == 0 ? ", " : " ");
        return text;
    }();
    std::string longNew = longOld;
    longNew.replace(20000, 6, "caf\u00e9 ");
    const std::vector<Case> cases{
        {"ascii", "    return value + 1;", "    return value + 2;"},
        {"non-ASCII", "donn\u00e9es \u65e5\u672c\u8a9e \U0001F600 \u03bb\u03cc\u03b3\u03bf\u03c2", "donn\u00e9es \u65e5\u672c \U0001F600 \u03bb\u03cc\u03b3\u03bf\u03c2!"},
        {"combining marks", "cafe\u0301 a\u0308\u0301 \U0001F468\u200D\U0001F469 \U0001F1E9\U0001F1EA", "caf\u00e9 a\u0308 \U0001F468 \U0001F1E9\U0001F1EA"},
        {"invalid UTF-8", "bad \xff bytes \xc3 here", "bad \xfe bytes \xc3 there"},
        {"CRLF", "line with crlf\r", "line with CRLF\r"},
        {"tabs", "\tindented\tby tabs", "\t\tindented\tby tab"},
        {"very long", longOld, longNew},
        {"empty old", "", "now something"},
        {"empty new", "something", ""},
        {"identical", "same text", "same text"},
    };
    // Four lines per side: three pairs and the context line at the end. The marker comes last,
    // after the identical pair has already been read, yet it must still keep that pair from being
    // merged. The hunk therefore has 7 lines and not 6.
    const auto markerHunk = [](int at) {
        return "@@ -" + std::to_string(at) + ",4 +" + std::to_string(at) +
               ",4 @@\n-same\n+same\n-old words here\n+new words there\n-a b\n+a c\n end\n\\ No newline at end of file\n";
    };
    for (const bool markerHunks : {false, true}) {
        SCOPED_TRACE(markerHunks ? "marker hunks around" : "no marker hunk");
        std::string diff = "diff --git a/f b/f\n--- a/f\n+++ b/f\n";
        if (markerHunks) diff += markerHunk(1);
        // Holds pointers into cases, which is const and outlives it. The 40 rounds over ten cases
        // give 400 pairs.
        std::vector<const Case*> order;
        for (int round = 0; round < 40; ++round) {
            for (const Case& c : cases) order.push_back(&c);
        }
        const std::string count = std::to_string(2 * order.size());
        diff += "@@ -10," + count + " +10," + count + " @@\n";
        for (const Case* c : order) diff += "-" + c->oldText + "\n+" + c->newText + "\n";
        if (markerHunks) diff += markerHunk(90000);
        // The very long pair alone adds more than 60000 bytes in each of the 40 rounds, enough to
        // pass 2 MiB.
        ASSERT_GT(diff.size(), 2 * 1024 * 1024u);

        GitDiffParser::Incremental reading;
        // The sizes run 1, 4, 13, 40, 121 and on, up to 65521 at most. The added 1 keeps a piece
        // from being empty, which would stop the loop from advancing. Cuts fall inside lines and
        // inside multibyte characters, and substr shortens the last piece.
        for (std::size_t at = 0, piece = 1; at < diff.size(); at += piece, piece = piece * 3 % 65521 + 1) {
            reading.add(std::string_view(diff).substr(at, piece));
        }
        const auto hunks = reading.finish();
        ASSERT_EQ(hunks, parse(diff));
        ASSERT_EQ(hunks.size(), markerHunks ? 3u : 1u);
        if (markerHunks) {
            for (const DiffHunk* hunk : {&hunks.front(), &hunks.back()}) {
                ASSERT_EQ(hunk->lines.size(), 7u);
                const std::pair<const char*, const char*> pairs[] = {
                    {"same", "same"}, {"old words here", "new words there"}, {"a b", "a c"}};
                for (std::size_t p = 0; p < std::size(pairs); ++p) {
                    const auto plain = GitDiffParser::wordDiff(pairs[p].first, pairs[p].second);
                    // This holds for the identical pair too: it stays a removed and an added line,
                    // because its hunk has a marker.
                    ASSERT_EQ(hunk->lines[2 * p].type, LineType::removed);
                    EXPECT_EQ(hunk->lines[2 * p].segments, plain.first) << pairs[p].first;
                    EXPECT_EQ(hunk->lines[2 * p + 1].segments, plain.second) << pairs[p].second;
                }
            }
        }
        // With marker hunks around it, the big hunk is the second of three.
        const auto& lines = hunks[markerHunks ? 1 : 0].lines;
        std::size_t at = 0;
        for (const Case* c : order) {
            SCOPED_TRACE(c->name);
            ASSERT_LT(at, lines.size());
            if (c->oldText == c->newText) {
                EXPECT_EQ(lines[at].type, LineType::unchanged);
                at += 1;
                continue;
            }
            // The reference is taken from the repaired texts, since the parsed lines of the case
            // with invalid bytes are held to the repaired form and not to the raw input.
            const auto plain = GitDiffParser::wordDiff(repairedUTF8(c->oldText), repairedUTF8(c->newText));
            ASSERT_EQ(lines[at].type, LineType::removed);
            ASSERT_EQ(lines[at + 1].type, LineType::added);
            ASSERT_EQ(lines[at].segments, plain.first);
            ASSERT_EQ(lines[at + 1].segments, plain.second);
            at += 2;
        }
        EXPECT_EQ(at, lines.size());
    }
}

TEST(GitDiffParserTest, ACopyKeptWhileReadingIsWhatFinishGives) {
    auto read = [](const std::string& diff, bool keepCopy) {
        // The order matters: keepCopy before any text, then the pieces, finish, and takeCopy last.
        // Taking the copy hands it over, so a second call returns nothing.
        GitDiffParser::Incremental reading;
        if (keepCopy) reading.keepCopy();
        for (std::size_t at = 0, piece = 1; at < diff.size(); at += piece, piece = piece * 3 % 65521 + 1) {
            reading.add(std::string_view(diff).substr(at, piece));
        }
        auto hunks = reading.finish();
        auto copy = reading.takeCopy();
        EXPECT_FALSE(reading.takeCopy());
        return std::pair{std::move(hunks), std::move(copy)};
    };

    const std::string diff = threeHunkDiff(false);
    ASSERT_GT(diff.size(), 900 * 1024u);
    auto [hunks, copy] = read(diff, true);
    ASSERT_EQ(hunks.size(), 3u);
    EXPECT_EQ(hunks, parse(diff));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->hunks, hunks);
    EXPECT_TRUE(hunks.back().hasNoNewlineAtEnd);
    EXPECT_FALSE(hunks.front().lineBytes.empty());
    std::size_t codePoints = 0;
    for (const auto& hunk : hunks) {
        // Counted from the line texts alone, so the leading markers and the hunk headers do not
        // enter the sum.
        for (const auto& line : hunk.lines) codePoints += codePointCount(line.segments.text());
    }
    EXPECT_EQ(copy->lineCodePoints, codePoints);
    // The copy stands on its own once the hunks are gone.
    const auto expected = parse(diff);
    // Clearing the hunks before the comparison would expose a copy that still leaned on their
    // storage.
    hunks.clear();
    EXPECT_EQ(copy->hunks, expected);

    // Where a pair merges into one line, or the diff is small, the caller copies.
    const std::string merging = threeHunkDiff(true);
    // Three reasons for having no copy follow: a pair merged into one line, a diff that is too
    // small, and a reading that was never asked to keep one. The hunks themselves are complete in
    // the merged case.
    auto [merged, noCopy] = read(merging, true);
    EXPECT_EQ(merged, parse(merging));
    EXPECT_FALSE(noCopy);
    const std::string small = "@@ -1 +1 @@\n-a\n+b\n";
    EXPECT_FALSE(read(small, true).second);
    EXPECT_FALSE(read(diff, false).second);

    GitDiffParser::Incremental started;
    // A header without a single body line is enough: once text has been added, asking for a copy
    // is an error.
    started.add("@@ -1 +1 @@\n");
    EXPECT_THROW(started.keepCopy(), std::logic_error);
}

// Megabytes in one piece, as git writes a big diff, are checked on several
// threads; the copy's code points leave out those of the lines outside the
// bodies (non-ASCII paths and function names here), and a stretch with an
// ill-formed byte is read line by line.
TEST(GitDiffParserTest, BigPiecesKeepACopyCountingTheCodePointsOfTheLineTextsAlone) {
    auto bigDiff = [](bool illFormed) {
        std::string diff;
        for (int file = 0; file < 2; ++file) {
            const std::string path = "caf\u00e9/" + std::to_string(file) + "-\u65e5.txt";
            diff += "diff --git a/" + path + " b/" + path + "\n--- a/" + path + "\n+++ b/" + path + "\n";
            std::string body;
            const int pairs = 12000;
            for (int i = 0; i < pairs; ++i) {
                const std::string n = std::to_string(file * 100000 + i);
                body += " na\u00efve context " + n + " \U0001F600\n";
                // At most one byte in the whole diff is ill-formed, in the middle of the second
                // file, so the text before and after it is well-formed.
                body += "-old caf\u00e9 " + n + " and some words" + (illFormed && file == 1 && i == pairs / 2 ? " \xff" : "") + "\n";
                body += "+new caf\u00e9 " + n + " and other words\n";
            }
            // Each round has a context line, which counts on both sides, and one line for each
            // side alone, hence two per side and 24000 in all.
            const std::string count = std::to_string(2 * pairs);
            diff += "@@ -1," + count + " +1," + count + " @@ fonction \u00e9t\u00e9()\n" + body;
        }
        return diff;
    };
    for (const bool illFormed : {false, true}) {
        const std::string diff = bigDiff(illFormed);
        ASSERT_GT(diff.size(), 2u << 20);
        // Once as a single piece, once in pieces of 1500001 bytes, which cut a text of more than 2
        // MiB at least once.
        for (const std::size_t piece : {diff.size(), std::size_t{1500001}}) {
            SCOPED_TRACE(std::string(illFormed ? "ill-formed, " : "") + "pieces of " + std::to_string(piece));
            GitDiffParser::Incremental reading;
            reading.keepCopy();
            for (std::size_t at = 0; at < diff.size(); at += piece) reading.add(std::string_view(diff).substr(at, piece));
            const auto hunks = reading.finish();
            const auto copy = reading.takeCopy();
            EXPECT_EQ(hunks, parse(diff));
            ASSERT_TRUE(copy);
            EXPECT_EQ(copy->hunks, hunks);
            std::size_t codePoints = 0;
            for (const auto& hunk : hunks) {
                // Adding up the lines again leaves out the non-ASCII paths and function name, so a
                // count taken over the raw text would come out too high.
                for (const auto& line : hunk.lines) codePoints += codePointCount(line.segments.text());
            }
            EXPECT_EQ(copy->lineCodePoints, codePoints);
        }
    }
}

TEST(GitDiffParserTest, PiecesReadInPlaceGiveWhatParseGivesAndKeepTheirFileMapped) {
    // The start handed over in copies, the rest as pieces of a view of the
    // file it lies in, cut inside lines and characters; the last line
    // without a line feed.
    std::string diff = threeHunkDiff(false);
    // Removes the line feed after the closing marker line, so the input ends in the middle of a
    // line and finish has to deal with the rest.
    diff.pop_back();
    const int fd = ::memfd_create("diff", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, diff.data(), diff.size()), static_cast<ssize_t>(diff.size()));
    const std::size_t copiedStart = 100001;
    for (const bool keepCopy : {false, true}) {
        SCOPED_TRACE(keepCopy ? "with a copy" : "alone");
        // The length asked for is 1 MiB more than the file holds. The pieces below stop at
        // diff.size(), so nothing beyond the text is handed over.
        auto mapping = FileMapping::map(fd, 0, diff.size() + (1 << 20));
        ASSERT_TRUE(mapping);
        // Watches the mapping without owning it, so the test can tell when the last owner has let
        // go.
        const std::weak_ptr<const FileMapping> watched = mapping;
        std::vector<DiffHunk> hunks;
        std::optional<GitDiffParser::Incremental::Copy> copy;
        {
            GitDiffParser::Incremental reading;
            if (keepCopy) reading.keepCopy();
            std::string buffer;
            // Twenty-four full pieces of 4093 bytes and a last one of 1769 make up the 100001
            // bytes.
            for (std::size_t at = 0; at < copiedStart; at += 4093) {
                buffer.assign(diff, at, std::min<std::size_t>(4093, copiedStart - at));
                reading.add(buffer);
            }
            // Overwrites the last piece handed over. Text added without a mapping has to be copied
            // during add; a view kept into this buffer would now read x and fail the comparison
            // with parse.
            buffer.assign(buffer.size(), 'x');
            for (std::size_t at = copiedStart, piece = 1; at < diff.size(); at += piece, piece = piece * 3 % 65521 + 1) {
                // The mapping travels with the view, so that lines may point straight into the
                // file and share ownership of it.
                reading.add(std::string_view(mapping->data() + at, std::min(piece, diff.size() - at)), mapping);
            }
            hunks = reading.finish();
            copy = reading.takeCopy();
        }
        const std::string_view lastText = hunks.back().lines.back().segments.text();
        // The last line was read in place, so its text lies inside the mapping. The first line
        // came from the buffer and must lie elsewhere.
        EXPECT_TRUE(mapping->holds(lastText.data(), lastText.size()));
        EXPECT_FALSE(mapping->holds(hunks.front().lines.front().segments.text().data(), 1));

        // Gives up the test's own reference. The reader is gone with its block, so only the hunks,
        // and the copy if there is one, can still keep the mapping alive. Comparing the hunks
        // afterwards reads their texts through it.
        mapping.reset();
        EXPECT_FALSE(watched.expired());
        EXPECT_EQ(hunks, parse(diff));
        ASSERT_EQ(copy.has_value(), keepCopy);
        if (copy) {
            EXPECT_EQ(copy->hunks, hunks);
        }
        // Both have to go before the mapping may be released; if it lived on, something else would
        // be holding it.
        hunks.clear();
        copy.reset();
        EXPECT_TRUE(watched.expired());
    }
    ::close(fd);
}

TEST(GitDiffParserTest, TokensFollowTheUnicodeRules) {
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    };
    // A token ends where word and other characters meet, except that white space stays with the
    // token before it. So "x = foo" splits into "x = " and "foo", while "foo(" splits before the
    // bracket. A run of CJK letters is one token, a joined emoji sequence is never cut, and a
    // no-break space counts as white space.
    const std::vector<Case> cases{
        {"let x = foo(bar_1)", {"let ", "x = ", "foo", "(", "bar_1", ")"}},
        {"caf\u00e9 au lait", {"caf\u00e9 ", "au ", "lait"}},
        {"cafe\u0301-cr\u00e8me", {"cafe\u0301", "-", "cr\u00e8me"}},
        {"\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8", {"\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8"}},
        {"\u4e2d\u6587\uff0c\u6d4b\u8bd5", {"\u4e2d\u6587", "\uff0c", "\u6d4b\u8bd5"}},
        {"ok\U0001F44D\U0001F3FD done", {"ok", "\U0001F44D\U0001F3FD ", "done"}},
        {"a\U0001F468\u200D\U0001F469\u200D\U0001F467b", {"a", "\U0001F468\u200D\U0001F469\u200D\U0001F467", "b"}},
        {"x\u00b2+\u0663\u0664", {"x\u00b2", "+", "\u0663\u0664"}},
        {"a\u00a0b", {"a\u00a0", "b"}},
        {"a\r\n", {"a\r\n"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(GitDiffParser::tokenize(c.text), c.tokens) << c.text;
}

TEST(GitDiffParserTest, HighlightsOnAccentedCjkAndEmojiText) {
    struct Case {
        std::string oldText, newText, oldPicture, newPicture;
    };
    // Highlights cover whole tokens even when only part of one differs: the last CJK runs share
    // their second character, yet both are bracketed in full.
    const std::vector<Case> cases{
        {"caf\u00e9 cr\u00e8me", "caf\u00e9 br\u00fbl\u00e9e", "caf\u00e9 [cr\u00e8me]", "caf\u00e9 [br\u00fbl\u00e9e]"},
        // Decomposed and composed forms of one word compare equal.
        {"x = caf\u00e9;", "y = cafe\u0301;", "[x = ]caf\u00e9;", "[y = ]cafe\u0301;"},
        // A sign that stands alone yet is not in NFC equals the letter it composes to.
        {"x = \u212B;", "y = \u00C5;", "[x = ]\u212B;", "[y = ]\u00C5;"},
        {"\u4e2d\u6587\uff0c\u6d4b\u8bd5", "\u4e2d\u6587\uff0c\u8003\u8bd5", "\u4e2d\u6587\uff0c[\u6d4b\u8bd5]",
         "\u4e2d\u6587\uff0c[\u8003\u8bd5]"},
        // Emoji are not word characters: after a space they join the token before.
        {"a\U0001F44Db", "a\U0001F44Eb", "a[\U0001F44D]b", "a[\U0001F44E]b"},
        {"ok \U0001F44D", "ok \U0001F44E", "[ok \U0001F44D]", "[ok \U0001F44E]"},
    };
    for (const auto& c : cases) {
        auto [o, n] = GitDiffParser::wordDiff(c.oldText, c.newText);
        EXPECT_EQ(render(o), c.oldPicture) << c.oldText;
        EXPECT_EQ(render(n), c.newPicture) << c.newText;
    }
}

TEST(GitDiffParserTest, MalformedUtf8StillConcatenatesToTheLine) {
    // Holds stray bytes inside a word and sequences cut short at the end of the text, different
    // ones on each side. The segments must give back these exact bytes, with nothing repaired or
    // dropped.
    std::string oldText = "ab\xff\xfe cd \xe2\x82";
    std::string newText = "ab\xc3 cd \xf0\x9f";
    auto [o, n] = GitDiffParser::wordDiff(oldText, newText);
    std::string joinedOld, joinedNew;
    for (const auto& s : o) joinedOld += s.text;
    for (const auto& s : n) joinedNew += s.text;
    EXPECT_EQ(joinedOld, oldText);
    EXPECT_EQ(joinedNew, newText);
}

// Outputs of git itself.

TEST(GitDiffParserTest, RealGitNoNewlineOnEitherSideOrBoth) {
    GitFixture repo;
    repo.write("old-lacks", "a\nb");
    repo.write("new-lacks", "a\nb\n");
    repo.write("both-lack", "a\nb");
    repo.gitOK({"add", "."});
    repo.gitOK({"commit", "-qm", "base"});
    // Relative to the commit, the first two files change only in their final newline, so git
    // reports the last line as removed and added with the same text. Those pairs must stay changes
    // and carry no highlight.
    repo.write("old-lacks", "a\nb\n");
    repo.write("new-lacks", "a\nb");
    repo.write("both-lack", "a\nc");
    struct Case {
        std::string path;
        Side side;
        std::vector<std::string> picture;
    };
    const std::vector<Case> cases{
        {"old-lacks", Side::old, {" a", "-b", "+b"}},
        {"new-lacks", Side::new_, {" a", "-b", "+b"}},
        {"both-lack", Side::both, {" a", "-[b]", "+[c]"}},
    };
    for (const auto& c : cases) {
        // Diffing one path at a time gives exactly one hunk for each case.
        auto hunks = parse(repo.gitOK({"diff", "--", c.path}));
        ASSERT_EQ(hunks.size(), 1u) << c.path;
        EXPECT_TRUE(hunks[0].hasNoNewlineAtEnd) << c.path;
        EXPECT_EQ(hunks[0].noNewlineSide, c.side) << c.path;
        EXPECT_EQ(picture(hunks[0]), c.picture) << c.path;
    }
}

TEST(GitDiffParserTest, RealGitLinesThatLookLikeFileHeaders) {
    GitFixture repo;
    repo.commitFile("q.sql", "-- old comment\nx\n++ i;\n", "base");
    // Removing "-- old comment" makes git print "--- old comment", and adding "++ j;" prints "+++
    // j;", both of which look like file headers inside the body.
    repo.write("q.sql", "-- new comment\nx\n++ j;\n");
    repo.write("other.txt", "other\n");
    // git diff HEAD leaves untracked files out, so the new file has to be staged. Its hunk comes
    // first because git lists paths in order, and "other.txt" sorts before "q.sql".
    repo.gitOK({"add", "other.txt"});
    auto hunks = parse(repo.gitOK({"diff", "HEAD"}));
    expectCountsMatch(hunks);
    ASSERT_EQ(hunks.size(), 2u);
    EXPECT_EQ(picture(hunks[0]), (std::vector<std::string>{"+other"}));
    EXPECT_EQ(picture(hunks[1]),
              (std::vector<std::string>{"--- [old ]comment", "+-- [new ]comment", " x", "-++ [i];", "+++ [j];"}));
}

TEST(GitDiffParserTest, RealGitShowOfAMergeKeepsTheMessageOutOfTheHunks) {
    GitFixture repo;
    repo.commitFile("f.txt", "1\n2\n3\n", "base");
    repo.gitOK({"checkout", "-qb", "side"});
    repo.commitFile("g.txt", "side\n", "side work");
    repo.gitOK({"checkout", "-q", "main"});
    repo.commitFile("f.txt", "1\n2\n3\n4\n", "main work");
    repo.gitOK({"merge", "-q", "--no-ff", "-m", "Merge side\n\n more words indented with a space", "side"});
    // With -m git shows the merge once against each parent and repeats the message each time. The
    // second message thus follows the first hunk, indented by spaces like context lines. Against
    // main the change is g.txt, against side it is the fourth line of f.txt.
    std::string shown = repo.gitOK({"show", "-m", "HEAD"});
    // Makes sure the indented message is in the output at all, as the test would show nothing
    // without it.
    ASSERT_NE(shown.find("    Merge side"), std::string::npos);
    auto hunks = parse(shown);
    expectCountsMatch(hunks);
    ASSERT_EQ(hunks.size(), 2u);
    EXPECT_EQ(picture(hunks[0]), (std::vector<std::string>{"+side"}));
    EXPECT_EQ(picture(hunks[1]), (std::vector<std::string>{" 1", " 2", " 3", "+4"}));
}

TEST(GitDiffParserTest, RealGitWordDiffOnUnicodeText) {
    GitFixture repo;
    repo.commitFile("t.txt", "Gr\u00fc\u00dfe aus K\u00f6ln \U0001F600\nctx\n\u6771\u4eac\u3068\u5927\u962a\nctx\nok \U0001F44D\n", "base");
    repo.write("t.txt", "Gr\u00fc\u00dfe aus M\u00fcnchen \U0001F600\nctx\n\u6771\u4eac\u3001\u5927\u962a\nctx\nok \U0001F44E\n");
    auto hunks = parse(repo.gitOK({"diff"}));
    ASSERT_EQ(hunks.size(), 1u);
    // The emoji after "Köln " follows a space and joins that token, so it is bracketed too. The
    // old Japanese line is a single run, while the comma splits the new one into three tokens.
    // None of these equals the whole run, so both lines are highlighted in full.
    EXPECT_EQ(picture(hunks[0]),
              (std::vector<std::string>{"-Gr\u00fc\u00dfe aus [K\u00f6ln \U0001F600]", "+Gr\u00fc\u00dfe aus [M\u00fcnchen \U0001F600]",
                                        " ctx", "-[\u6771\u4eac\u3068\u5927\u962a]", "+[\u6771\u4eac\u3001\u5927\u962a]", " ctx",
                                        "-[ok \U0001F44D]", "+[ok \U0001F44E]"}));
}

TEST(GitDiffParserTest, RealGitSuppressedBlankContextLines) {
    GitFixture repo;
    repo.commitFile("f", "a\n\nb\n", "base");
    repo.write("f", "a\n\nc\n");
    // With this setting git prints an empty context line without its leading space.
    repo.gitOK({"config", "diff.suppressBlankEmpty", "true"});
    std::string text = repo.gitOK({"diff"});
    // Checks that git really wrote the bare empty line; otherwise the test would pass on ordinary
    // context lines.
    ASSERT_NE(text.find("\n\n-b"), std::string::npos) << text;
    auto hunks = parse(text);
    expectCountsMatch(hunks);
    ASSERT_EQ(hunks.size(), 1u);
    EXPECT_EQ(picture(hunks[0]), (std::vector<std::string>{" a", " ", "-[b]", "+[c]"}));
}

}  // namespace git_diff_parser_tests
