/*
 * Runs staging, unstaging and discarding through GitRepository on scratch repositories and
 * compares the outcome with what plain git and the disk report. A typical test commits a base,
 * edits the working file, reads a diff from the repository under test and hands one hunk or line
 * position of that diff back to a move call. It then checks three things apart: the index, the
 * working file and the events announced. Reading the event stream empties it, so tests drain it
 * after setup and before the call they judge. Two table-driven suites cover the shapes of patches;
 * the single tests cover renames, stale diffs, threads, odd encodings, refusals and discards.
 */
#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/SimpleGitRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace git_repository_staging_tests {

using namespace kelvane;
using kelvane::testing::GitFixture;
using LineType = DiffLine::LineType;

namespace {

// The second argument is the staged side's change and the third the working tree's, so this
// describes a file whose index entry still equals HEAD.
WorkingTreeFile unstagedFile(const std::string& path) {
    return WorkingTreeFile(path, std::nullopt, GitChangeType::modified());
}

// Mirrors unstagedFile with the change on the staged side. Pass added as true for a path HEAD
// lacks, as the new-file tests do.
WorkingTreeFile stagedFile(const std::string& path, bool added = false) {
    return WorkingTreeFile(path, added ? GitChangeType::added() : GitChangeType::modified(), std::nullopt);
}

// One repository per test or table row. Member order matters: repo is built from fixture and
// events from repo, and they are destroyed in reverse. The stream is opened at construction, so
// events wait there until a test reads them.
struct Scratch {
    GitFixture fixture;
    GitRepository repo{fixture.repo(), std::make_shared<ObjectCache>()};
    AsyncStream<GitEvent> events = repo.events();

    // The path's content in the index; none when the index lacks it.
    std::optional<std::string> index(const std::string& path) const {
        // `git show :path` prints the blob the index holds for the path, independently of
        // GitRepository. A nonzero exit counts as absence, which keeps a missing entry distinct
        // from an empty file.
        auto shown = fixture.git({"show", ":" + path});
        if (shown.exitCode != 0) return std::nullopt;
        return shown.out;
    }

    // Takes out every event waiting at the moment and returns the names in order. Called as a bare
    // statement it serves to clear the stream, so a second call returns just what came in between.
    std::vector<std::string> eventNames() {
        std::vector<std::string> names;
        while (auto event = events.tryNext()) names.push_back(event->caseName());
        return names;
    }
};

// Both positions count from zero: hunk into the diff, line into that hunk's lines. The line value
// is what stageLine and unstageLine take as their first argument; it is not a line number of the
// file.
struct LineRef {
    std::size_t hunk = 0;
    std::size_t line = 0;
};

// Returns the first match in diff order, so a case has to pick a text whose first occurrence on
// that side is the line it means.
std::optional<LineRef> findLine(const std::vector<DiffHunk>& hunks, LineType type, const std::string& text) {
    for (std::size_t h = 0; h < hunks.size(); ++h) {
        for (std::size_t l = 0; l < hunks[h].lines.size(); ++l) {
            if (hunks[h].lines[l].type == type && hunks[h].lines[l].text() == text) return LineRef{h, l};
        }
    }
    return std::nullopt;
}

// Identical blocks of text, in which a change carried to shifted line
// numbers lands in the wrong block.
std::string blocks(int count, int changedBlock = -1, const std::string& top = {}) {
    std::string text = top;
    for (int i = 0; i < count; ++i) text += i == changedBlock ? "{\n  x: 9,\n  y: 2,\n}\n" : "{\n  x: 1,\n  y: 2,\n}\n";
    return text;
}

const std::string topLines = "t0\nt1\nt2\nt3\nt4\nt5\nt6\nt7\n";

// With a single hunk, staged equals work and discarded equals base. The two differ from those in
// the case with two hunks, where the other hunk has to stay where it was.
struct HunkCase {
    const char* name;
    std::string path;
    std::string base;       // committed, and so in the index
    std::string work;       // the working file
    // Counts from zero. The test asserts that the diff has more hunks than this before it indexes.
    std::size_t hunk;       // which hunk of the unstaged diff is moved
    std::string staged;     // the index after staging that hunk
    std::string discarded;  // the working file after discarding it
};

std::vector<HunkCase> hunkCases() {
    // The rows vary the patch header and the ends of the file. A unified diff leaves out a count
    // of one: "a" to "A" gives "@@ -1 +1 @@", and "a" to "a, b" gives "@@ -1 +1,2 @@", so both
    // forms need a row. Other rows cover a missing final newline on either side or both, carriage
    // returns, and names that git quotes in its output.
    return {
        {"pair", "a.txt", "a\nb\nc\n", "a\nB\nc\n", 0, "a\nB\nc\n", "a\nb\nc\n"},
        {"addedOnly", "a.txt", "a\nc\n", "a\nb\nc\n", 0, "a\nb\nc\n", "a\nc\n"},
        {"removedOnly", "a.txt", "a\nb\nc\n", "a\nc\n", 0, "a\nc\n", "a\nb\nc\n"},
        {"firstLine", "a.txt", "a\nb\nc\nd\ne\n", "A\nb\nc\nd\ne\n", 0, "A\nb\nc\nd\ne\n", "a\nb\nc\nd\ne\n"},
        {"lastLine", "a.txt", "a\nb\nc\nd\ne\n", "a\nb\nc\nd\nE\n", 0, "a\nb\nc\nd\nE\n", "a\nb\nc\nd\ne\n"},
        {"noFinalNewlineBothSides", "a.txt", "a\nb\nc", "a\nb\nC", 0, "a\nb\nC", "a\nb\nc"},
        {"finalNewlineRemoved", "a.txt", "a\nb\n", "a\nb", 0, "a\nb", "a\nb\n"},
        {"lineAddedAfterMissingNewline", "a.txt", "a\nb", "a\nb\nc\n", 0, "a\nb\nc\n", "a\nb"},
        {"omittedCountsOneLine", "a.txt", "a\n", "A\n", 0, "A\n", "a\n"},
        {"omittedOldCount", "a.txt", "a\n", "a\nb\n", 0, "a\nb\n", "a\n"},
        {"crlf", "a.txt", "a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\n", 0, "a\r\nB\r\nc\r\n", "a\r\nb\r\nc\r\n"},
        {"nonAsciiName", "donn\xC3\xA9\x65s/\xC3\xA9t\xC3\xA9 \xC3\xBC.txt", "a\nb\n", "a\n\xC3\xA9\n", 0, "a\n\xC3\xA9\n",
         "a\nb\n"},
        {"pathWithQuoteAndTab", "q\"\tx.txt", "a\n", "b\n", 0, "b\n", "a\n"},
        // The second hunk lies below eight added lines; its own numbers must
        // place it, not the ones shifted by the first hunk.
        {"secondHunkInRepeatedBlocks", "b.txt", blocks(6), blocks(6, 3, topLines), 1, blocks(6, 3),
         topLines + blocks(6)},
    };
}

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// in place of a dump of the struct.
void PrintTo(const HunkCase& c, std::ostream* out) { *out << c.name; }

class HunkRoundTrip : public ::testing::TestWithParam<HunkCase> {};

// Takes one hunk through a full circle. Staging and unstaging may change the index but not the
// working file; discarding may change the working file but not the index. Both sides are compared
// after every move, so a change on the wrong side shows at the step that made it.
TEST_P(HunkRoundTrip, StagesUnstagesAndDiscardsExactlyTheHunk) {
    const HunkCase& c = GetParam();
    Scratch s;
    s.fixture.commitFile(c.path, c.base, "base");
    s.fixture.write(c.path, c.work);
    // Empties the stream, so that the comparisons below see just the one event each call
    // announces.
    s.eventNames();

    auto unstaged = s.repo.getUnstagedDiff(unstagedFile(c.path));
    ASSERT_GT(unstaged.size(), c.hunk);
    s.repo.stageHunk(unstaged[c.hunk], unstagedFile(c.path));
    EXPECT_EQ(s.index(c.path), c.staged);
    EXPECT_EQ(s.fixture.read(c.path), c.work);
    EXPECT_EQ(s.eventNames(), std::vector<std::string>{"hunkStaged"});

    // The hunk is read again from the staged diff, because its numbers differ from the unstaged
    // one. In the repeated-blocks row the changed line is 22 in the working file but 14 in the
    // index. One hunk is expected even there, since the other was not staged.
    auto staged = s.repo.getStagedDiff(stagedFile(c.path));
    ASSERT_EQ(staged.size(), 1u);
    s.repo.unstageHunk(staged[0], stagedFile(c.path));
    EXPECT_EQ(s.index(c.path), c.base);
    EXPECT_EQ(s.fixture.read(c.path), c.work);
    EXPECT_EQ(s.eventNames(), std::vector<std::string>{"hunkUnstaged"});

    // Unstaging put the index back to the base, so this diff has the same hunks as the first one
    // and c.hunk still picks the same change.
    unstaged = s.repo.getUnstagedDiff(unstagedFile(c.path));
    ASSERT_GT(unstaged.size(), c.hunk);
    s.repo.discardHunk(unstaged[c.hunk], unstagedFile(c.path));
    EXPECT_EQ(s.fixture.read(c.path), c.discarded);
    EXPECT_EQ(s.index(c.path), c.base);
    EXPECT_EQ(s.eventNames(), std::vector<std::string>{"hunkDiscarded"});
}

// GoogleTest takes these names as part of the test name, so each has to be unique within its table
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(GitRepositoryStagingTest, HunkRoundTrip, ::testing::ValuesIn(hunkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Flattens a diff to one string per line with its patch marker, dropping the hunk boundaries and
// numbers, so that an expected diff can be written as a plain list.
std::vector<std::string> linesOf(const std::vector<DiffHunk>& hunks) {
    std::vector<std::string> out;
    for (const auto& hunk : hunks) {
        for (const auto& line : hunk.lines) {
            // The parentheses matter: without them the text would be joined to the last branch
            // alone, and added and removed lines would come out as a bare marker.
            out.push_back((line.type == LineType::added ? "+" : line.type == LineType::removed ? "-" : " ") +
                          line.text());
        }
    }
    return out;
}

// A diff tool or a text conversion of the user's changes what `git diff`
// prints; the lines shown, staged and unstaged stay the file's own.
TEST(GitRepositoryStagingTest, TheUsersDiffToolAndTextConversionNeverStandForTheFile) {
    Scratch s;
    s.fixture.commitFile("a.txt", "one\ntwo\n", "base");
    // The script prints something that is no patch, so a diff that ran through it could not yield
    // the expected lines. Keeping it under .git keeps it out of the tree git compares.
    s.fixture.write(".git/tool.sh", "#!/bin/sh\necho 'not a patch'\n");
    // The bit is added to the permissions the file already has; git has to be able to execute the
    // script for the setting to mean anything.
    std::filesystem::permissions(s.fixture.repo() / ".git/tool.sh", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    s.fixture.gitOK({"config", "diff.external", (s.fixture.repo() / ".git/tool.sh").string()});
    s.fixture.gitOK({"config", "diff.upper.textconv", "tr a-z A-Z"});
    // Binds the conversion to *.txt without adding a .gitattributes file to the tree. If it were
    // applied, the diff would show "ONE" and "TWO", and a patch built from those lines would not
    // match the file.
    s.fixture.write(".git/info/attributes", "*.txt diff=upper\n");
    s.fixture.write("a.txt", "one\n2\n");
    const std::vector<std::string> change{" one", "-two", "+2"};

    const auto unstaged = s.repo.getUnstagedDiff(unstagedFile("a.txt"));
    EXPECT_EQ(linesOf(unstaged), change);
    ASSERT_EQ(unstaged.size(), 1u);
    s.repo.stageHunk(unstaged[0], unstagedFile("a.txt"));
    EXPECT_EQ(s.index("a.txt"), "one\n2\n");

    // The diff between HEAD and the index is a separate read, so it is held to the same expected
    // lines, and its hunk must still apply in reverse.
    const auto staged = s.repo.getStagedDiff(stagedFile("a.txt"));
    EXPECT_EQ(linesOf(staged), change);
    ASSERT_EQ(staged.size(), 1u);
    s.repo.unstageHunk(staged[0], stagedFile("a.txt"));
    EXPECT_EQ(s.index("a.txt"), "one\ntwo\n");

    // The diff of a commit is the third way to the same change, and it too must show the file's
    // own lines.
    const std::string commit = s.fixture.commitFile("a.txt", "one\n2\n", "change");
    EXPECT_EQ(linesOf(s.repo.getFileDiff(commit, "a.txt", std::nullopt)), change);
}

// The line is picked by its side and text, not by position, which lets the same pair find it again
// in the staged diff on the way back.
struct LineCase {
    const char* name;
    std::string path;
    std::string base;
    std::string work;
    LineType type;       // the line picked in the unstaged diff
    // The text comes without its newline, but a carriage return belongs to it: the crlf row looks
    // for "B\r".
    std::string text;
    std::string staged;  // the index after staging it
    // Differs from the base where staging had to complete a line. From "a\nb" to "a\nb\nc",
    // staging "c" also gives "b" its newline; taking "c" out again leaves "a\nb\n", with that
    // newline still staged.
    std::optional<std::string> unstaged;  // the index after unstaging it again; the base when absent
};

// A removed line and the added line that replaces it move as a pair, whichever side is picked:
// both "B" and "b" turn "a, b, c" into "a, B, c". Lines without a counterpart move alone: picking
// "c" of the added "b" and "c" gives "a, c, d", and picking the removed "c" of "b" and "c" leaves
// "a, b, d".
std::vector<LineCase> lineCases() {
    return {
        {"pairStagedTogether", "a.txt", "a\nb\nc\n", "a\nB\nc\n", LineType::added, "B", "a\nB\nc\n", std::nullopt},
        {"pairFromRemovedSide", "a.txt", "a\nb\nc\n", "a\nB\nc\n", LineType::removed, "b", "a\nB\nc\n", std::nullopt},
        {"oneOfTwoAdded", "a.txt", "a\nd\n", "a\nb\nc\nd\n", LineType::added, "c", "a\nc\nd\n", std::nullopt},
        {"oneOfTwoRemoved", "a.txt", "a\nb\nc\nd\n", "a\nd\n", LineType::removed, "c", "a\nb\nd\n", std::nullopt},
        {"firstLineAdded", "a.txt", "b\nc\n", "a\nb\nc\n", LineType::added, "a", "a\nb\nc\n", std::nullopt},
        {"firstLineRemoved", "a.txt", "a\nb\nc\n", "b\nc\n", LineType::removed, "a", "b\nc\n", std::nullopt},
        {"lastLineAdded", "a.txt", "a\nb\n", "a\nb\nc\n", LineType::added, "c", "a\nb\nc\n", std::nullopt},
        {"lastLineRemoved", "a.txt", "a\nb\nc\n", "a\nb\n", LineType::removed, "c", "a\nb\n", std::nullopt},
        {"lastLineWithoutNewlineChanged", "a.txt", "a\nb", "a\nB", LineType::added, "B", "a\nB", std::nullopt},
        {"lineAddedAfterLineWithoutNewline", "a.txt", "a\nb", "a\nb\nc", LineType::added, "c", "a\nb\nc",
         "a\nb\n"},
        {"lastLineWithoutNewlineRemoved", "a.txt", "a\nb\nc", "a\nb\n", LineType::removed, "c", "a\nb\n",
         std::nullopt},
        // Without context, git would take the equal line above for the last
        // one that lacks its newline.
        {"removalBelowEqualLineWithoutNewline", "a.txt", "x\nx", "x\n", LineType::removed, "x", "x\n",
         std::nullopt},
        {"removalOfEqualLastLines", "a.txt", "a\nx\nx\nx", "a\nx\nx\n", LineType::removed, "x", "a\nx\nx\n",
         std::nullopt},
        {"omittedCounts", "a.txt", "a\n", "A\n", LineType::added, "A", "A\n", std::nullopt},
        {"crlf", "a.txt", "a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\n", LineType::added, "B\r", "a\r\nB\r\nc\r\n",
         std::nullopt},
        {"nonAsciiName", "\xC3\xA9t\xC3\xA9.txt", "a\nc\n", "a\nb\nc\n", LineType::added, "b", "a\nb\nc\n",
         std::nullopt},
        // Eight lines added above shift the working-tree numbers; the pair
        // must still replace the line of the fourth block in the index.
        {"pairBelowUnstagedLines", "b.txt", blocks(6), blocks(6, 3, topLines), LineType::added, "  x: 9,",
         blocks(6, 3), std::nullopt},
    };
}

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class LineRoundTrip : public ::testing::TestWithParam<LineCase> {};

// Moves one line into the index and back while the working file must stay as written. The row's
// type and text find the line in both diffs, because a line added or removed against the index is
// so against HEAD once it is staged.
TEST_P(LineRoundTrip, StagesAndUnstagesExactlyTheLine) {
    const LineCase& c = GetParam();
    Scratch s;
    s.fixture.commitFile(c.path, c.base, "base");
    s.fixture.write(c.path, c.work);
    s.eventNames();

    auto unstaged = s.repo.getUnstagedDiff(unstagedFile(c.path));
    auto picked = findLine(unstaged, c.type, c.text);
    ASSERT_TRUE(picked);
    // A reference into the unstaged vector, used again for the event check below; the vector must
    // not be reassigned before that.
    const DiffHunk& hunk = unstaged[picked->hunk];
    // The two omitted values are the line's old and new numbers, which other tests pass. Here the
    // position in the hunk alone has to be enough.
    s.repo.stageLine(static_cast<std::int64_t>(picked->line), std::nullopt, std::nullopt, hunk, unstagedFile(c.path));
    EXPECT_EQ(s.index(c.path), c.staged);
    EXPECT_EQ(s.fixture.read(c.path), c.work);
    // Takes a single event instead of the names, because its payload is compared: staging one line
    // still announces the whole hunk it was picked from, together with the path.
    auto events = s.events.tryNext();
    ASSERT_TRUE(events);
    ASSERT_TRUE(events->is<GitEvent::HunkStaged>());
    EXPECT_EQ(events->as<GitEvent::HunkStaged>()->hunk, hunk);
    EXPECT_EQ(events->as<GitEvent::HunkStaged>()->path, c.path);

    auto staged = s.repo.getStagedDiff(stagedFile(c.path));
    auto back = findLine(staged, c.type, c.text);
    ASSERT_TRUE(back);
    s.repo.unstageLine(static_cast<std::int64_t>(back->line), std::nullopt, std::nullopt, staged[back->hunk],
                       stagedFile(c.path));
    EXPECT_EQ(s.index(c.path), c.unstaged.value_or(c.base));
    EXPECT_EQ(s.fixture.read(c.path), c.work);
    // Also proves that staging the line announced nothing beyond the event already taken, since a
    // second one would be listed here first.
    EXPECT_EQ(s.eventNames(), std::vector<std::string>{"hunkUnstaged"});
}

INSTANTIATE_TEST_SUITE_P(GitRepositoryStagingTest, LineRoundTrip, ::testing::ValuesIn(lineCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// When the last staged line of a file unknown to HEAD leaves the index, the entry itself has to
// go. An empty entry would still be listed as an added file.
TEST(GitRepositoryStagingTest, UnstagingAllOfANewFileTakesItOutOfTheIndex) {
    struct Case {
        const char* content;
        bool byLine;
    };
    // Covers one line taken out as a hunk, the same line taken out as a line, and a hunk of more
    // than one line.
    for (Case c : {Case{"only\n", false}, Case{"only\n", true}, Case{"one\ntwo\n", false}}) {
        SCOPED_TRACE(std::string(c.content) + (c.byLine ? " by line" : " by hunk"));
        Scratch s;
        // Gives the repository a HEAD that does not hold new.txt, so its staged diff is one hunk
        // of added lines.
        s.fixture.commitFile("base.txt", "x\n", "base");
        s.fixture.write("new.txt", c.content);
        s.fixture.gitOK({"add", "new.txt"});
        auto file = stagedFile("new.txt", true);
        auto staged = s.repo.getStagedDiff(file);
        ASSERT_EQ(staged.size(), 1u);
        if (c.byLine) {
            // An added line has a new number, here 1, and no old one, so the old number stays
            // empty.
            s.repo.unstageLine(0, std::nullopt, 1, staged[0], file);
        } else {
            s.repo.unstageHunk(staged[0], file);
        }
        EXPECT_EQ(s.index("new.txt"), std::nullopt);
        EXPECT_EQ(s.fixture.git({"status", "--porcelain"}).out, "?? new.txt\n");
        EXPECT_EQ(s.fixture.read("new.txt"), c.content);
        EXPECT_EQ(s.eventNames(), std::vector<std::string>{"hunkUnstaged"});
    }
}

// With equal lines the text cannot tell which one was removed, but the final newline can, so the
// expected contents are compared to the byte.
TEST(GitRepositoryStagingTest, UnstagingTheLastLineOfANewFileKeepsEqualLinesAbove) {
    struct Case {
        const char* content;
        std::size_t line;  // body line of the staged hunk to unstage
        const char* kept;
    };
    for (Case c : {Case{"b\nb", 1, "b\n"}, Case{"b\nb\nb", 2, "b\nb\n"}, Case{"b\nb\n", 1, "b\n"},
                   Case{"b\nb", 0, "b"}}) {
        // PrintToString escapes the newlines, so the content stays readable on one line of the
        // failure trace.
        SCOPED_TRACE(::testing::PrintToString(c.content) + " line " + std::to_string(c.line));
        Scratch s;
        s.fixture.commitFile("base.txt", "x\n", "base");
        s.fixture.write("new.txt", c.content);
        s.fixture.gitOK({"add", "new.txt"});
        auto file = stagedFile("new.txt", true);
        auto staged = s.repo.getStagedDiff(file);
        ASSERT_EQ(staged.size(), 1u);
        s.repo.unstageLine(static_cast<std::int64_t>(c.line), std::nullopt, std::nullopt, staged[0], file);
        EXPECT_EQ(s.index("new.txt"), c.kept);
        EXPECT_EQ(s.fixture.read("new.txt"), c.content);
    }
}

// A deleted file's unstaged lines are those still in the index; once the last
// of them is staged, the deletion itself is staged, not an empty file.
TEST(GitRepositoryStagingTest, ADeletedFileIsStagedLineByLineUntilTheDeletionIsStaged) {
    // Both runs stage "b" on its own first; they differ in how the remaining two lines go.
    for (bool byHunk : {false, true}) {
        SCOPED_TRACE(byHunk ? "rest by hunk" : "line by line");
        Scratch s;
        s.fixture.commitFile("a.txt", "a\nb\nc\n", "base");
        // Removes the file from the disk alone. The index still has all three lines, which the
        // unstaged diff then shows as removed.
        std::filesystem::remove(s.fixture.repo() / "a.txt");
        const WorkingTreeFile deleted("a.txt", std::nullopt, GitChangeType::deleted());
        // Once "b" is staged the index differs from HEAD while the file is still gone from the
        // disk, so the same path now has a change on both sides.
        const WorkingTreeFile partlyStaged("a.txt", GitChangeType::modified(), GitChangeType::deleted());

        auto first = s.repo.getUnstagedDiff(deleted);
        auto b = findLine(first, LineType::removed, "b");
        ASSERT_TRUE(b);
        // "b" is the second line of the index, so its old number is 2; the deleted file offers no
        // new number.
        s.repo.stageLine(static_cast<std::int64_t>(b->line), 2, std::nullopt, first[b->hunk], deleted);
        EXPECT_EQ(s.index("a.txt"), "a\nc\n");

        auto rest = s.repo.getUnstagedDiff(partlyStaged);
        ASSERT_EQ(rest.size(), 1u);
        std::vector<std::string> texts;
        for (const auto& line : rest[0].lines) texts.push_back(line.text());
        EXPECT_EQ(texts, (std::vector<std::string>{"a", "c"}));
        if (byHunk) {
            s.repo.stageHunk(rest[0], partlyStaged);
        } else {
            // The diff was read again, so "c" is now at position 1 with old number 2, having moved
            // up from 3 when "b" left. The index keeps "a" until the next step.
            s.repo.stageLine(1, 2, std::nullopt, rest[0], partlyStaged);
            EXPECT_EQ(s.index("a.txt"), "a\n");
            auto last = s.repo.getUnstagedDiff(partlyStaged);
            ASSERT_EQ(last.size(), 1u);
            s.repo.stageLine(0, 1, std::nullopt, last[0], partlyStaged);
        }
        // No entry may remain, whichever way the rest was staged. In the status below, "D" in the
        // first column is a staged deletion and the blank second column says the working tree adds
        // nothing to it.
        EXPECT_EQ(s.index("a.txt"), std::nullopt);
        EXPECT_EQ(s.fixture.git({"status", "--porcelain"}).out, "D  a.txt\n");
    }
}

// Four threads stage, unstage and discard in one repository at once. git's
// index.lock must never surface as a failed operation, nothing staged may be
// lost, and a discard beside the staging must never take a staged file for an
// untracked one.
TEST(GitRepositoryStagingTest, FourThreadsStageUnstageAndDiscardSideBySide) {
    Scratch s;
    const std::string base = "1\n2\n3\n4\n5\n6\n7\n8\n9\n";
    // Each thread gets a file of its own, so contents cannot clash; what the threads share is the
    // index, its lock and the repository object. The commits are made before any thread starts.
    for (int t = 0; t < 4; ++t) s.fixture.commitFile("t" + std::to_string(t) + ".txt", base, "base");
    std::mutex mutex;
    // Threads add to this list under the mutex, and it is judged once after all have ended.
    // Comparing it with an empty list prints each message with the file it belongs to.
    std::vector<std::string> failures;
    auto work = [&](int t) {
        const std::string own = "t" + std::to_string(t) + ".txt";
        auto fail = [&](const std::string& what) {
            std::lock_guard lock(mutex);
            failures.push_back(own + ": " + what);
        };
        // A full round ends with the thread's file back at the base in the index, and every round
        // writes its file anew, so rounds do not build on each other.
        for (int round = 0; round < 6; ++round) {
            // An exception that left the thread function would end the whole test program, so it
            // is recorded as a failure and the next round goes on.
            try {
                const std::string content = base + std::to_string(round) + "\n";
                s.fixture.write(own, content);
                s.repo.stageFile(own);
                // A thread looks at its own path alone. A mismatch here means that another
                // thread's write of the index dropped this entry.
                if (s.index(own) != content) fail("the staged file differs");

                s.fixture.write(own, "top\n" + content);
                auto hunks = s.repo.getUnstagedDiff(unstagedFile(own));
                auto top = findLine(hunks, LineType::added, "top");
                if (!top) {
                    fail("no line to stage");
                    continue;
                }
                // "top" was written above everything else, so its new number is 1.
                s.repo.stageLine(static_cast<std::int64_t>(top->line), std::nullopt, 1, hunks[top->hunk],
                                 unstagedFile(own));
                if (s.index(own) != "top\n" + content) fail("the staged line is missing");
                s.repo.unstageFile(own);
                // Unstaging the file has to undo both the whole-file staging and the single line
                // staged on top of it.
                if (s.index(own) != base) fail("unstaging left something staged");

                // The name is unique per thread and round, for example "n2-5.txt", so no earlier
                // round can have left it in the index.
                const std::string fresh = "n" + std::to_string(t) + "-" + std::to_string(round) + ".txt";
                s.fixture.write(fresh, "new\n");
                s.repo.stageFile(fresh);
                // The file is staged and unchanged since, so this discard has nothing to undo and
                // must leave it in place. After the unstaging below, the same call meets an
                // untracked file and has to delete it.
                s.repo.discardFile(fresh);
                if (!s.fixture.exists(fresh) || s.index(fresh) != "new\n") fail("a discard deleted a staged file");
                s.repo.unstageFile(fresh);
                s.repo.discardFile(fresh);
                if (s.fixture.exists(fresh)) fail("an untracked file survived its discard");
            } catch (const std::exception& error) {
                fail(error.what());
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(work, t);
    // The threads use the locals above by reference, so all of them must be joined before the list
    // is read and the function returns.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<std::string>{});
}

// Taking "X" out of "a, b, X, blank" leaves a blank line as the whole staged change, and that goes
// too, giving back HEAD's "a, b". With "c" below "X" there is still text staged, so "c" stays.
TEST(GitRepositoryStagingTest, WhatStaysStagedAsBlankLinesOnlyIsUnstagedToo) {
    struct Case {
        const char* indexed;
        const char* kept;  // the index after unstaging the "X" line
    };
    for (Case c : {Case{"a\nb\nX\n\n", "a\nb\n"}, Case{"a\nb\nX\nc\n", "a\nb\nc\n"}}) {
        SCOPED_TRACE(c.indexed);
        Scratch s;
        s.fixture.commitFile("a.txt", "a\nb\n", "base");
        s.fixture.write("a.txt", c.indexed);
        s.fixture.gitOK({"add", "a.txt"});
        auto staged = s.repo.getStagedDiff(stagedFile("a.txt"));
        auto line = findLine(staged, LineType::added, "X");
        ASSERT_TRUE(line);
        // "X" is the third line of the indexed file, hence the new number 3.
        s.repo.unstageLine(static_cast<std::int64_t>(line->line), std::nullopt, 3, staged[line->hunk],
                           stagedFile("a.txt"));
        // A trailing blank line alone does not stay staged; a line with text does.
        EXPECT_EQ(s.index("a.txt"), c.kept);
    }
}

// The hunk holds two changes, the pair "b" to "B" and the added "d". Taking out "d" must keep the
// pair staged and not reset the entry to HEAD.
TEST(GitRepositoryStagingTest, UnstagingLeavesOtherStagedLinesAlone) {
    Scratch s;
    s.fixture.commitFile("a.txt", "a\nb\nc\n", "base");
    s.fixture.write("a.txt", "a\nB\nc\nd\n");
    s.fixture.gitOK({"add", "a.txt"});
    auto staged = s.repo.getStagedDiff(stagedFile("a.txt"));
    auto d = findLine(staged, LineType::added, "d");
    ASSERT_TRUE(d);
    s.repo.unstageLine(static_cast<std::int64_t>(d->line), std::nullopt, std::nullopt, staged[d->hunk],
                       stagedFile("a.txt"));
    EXPECT_EQ(s.index("a.txt"), "a\nB\nc\n");
}

// Every git start costs more than the work itself on a big tree; these
// operations run only the git their answer needs.
TEST(GitRepositoryStagingTest, LineUnstagingAndFileDiscardsRunOnlyTheGitTheyNeed) {
    // Builds its parts by hand rather than with Scratch, because the repository needs a runner
    // that counts.
    GitFixture fixture;
    auto runner = std::make_shared<kelvane::testing::SimpleGitRunner>(fixture.repo());
    // The same runner fills both runner parameters, so its count covers a run made through either
    // of them.
    GitRepository repo{fixture.repo(), std::make_shared<ObjectCache>(), runner, runner};
    fixture.commitFile("a.txt", "a\nb\nc\n", "base");
    fixture.write("a.txt", "a\nB\nc\nd\n");
    fixture.gitOK({"add", "a.txt"});
    fixture.write("untracked.txt", "u\n");

    auto staged = repo.getStagedDiff(stagedFile("a.txt"));
    auto d = findLine(staged, LineType::added, "d");
    ASSERT_TRUE(d);
    // The count is taken right before each judged call, after the setup, and the difference alone
    // is checked.
    const int beforeUnstage = runner->runCount();
    repo.unstageLine(static_cast<std::int64_t>(d->line), std::nullopt, std::nullopt, staged[d->hunk],
                     stagedFile("a.txt"));
    // The staged diff just read is still current, so only the apply runs;
    // "B" stays staged, so no blank-only remainder can be left to clean up.
    EXPECT_EQ(runner->runCount() - beforeUnstage, 1);
    EXPECT_EQ(fixture.git({"show", ":a.txt"}).out, "a\nB\nc\n");

    const int beforeDiscards = runner->runCount();
    repo.discardFile("untracked.txt");
    EXPECT_FALSE(fixture.exists("untracked.txt"));
    // Deleting an untracked file may cost one run, and restoring a tracked one below may cost two.
    // A change that adds a git call to either path fails here.
    EXPECT_EQ(runner->runCount() - beforeDiscards, 1);
    fixture.commitFile("tracked.txt", "t\n", "tracked");
    fixture.write("tracked.txt", "T\n");
    const int beforeRestore = runner->runCount();
    repo.discardFile("tracked.txt");
    EXPECT_EQ(fixture.read("tracked.txt"), "t\n");
    EXPECT_EQ(runner->runCount() - beforeRestore, 2);
    // This count is not a difference: it covers the runner's whole life, so neither the diff, the
    // line unstaging nor the discards may have looked for renames.
    EXPECT_EQ(runner->runCount("renames"), 0);
}

// The displayed diff no longer matches the disk: nothing may change, and the
// failure says the file changed since it was shown.
TEST(GitRepositoryStagingTest, StaleHunksAndLinesFailAndChangeNothing) {
    Scratch s;
    s.fixture.commitFile("a.txt", "a\nb\nc\nd\ne\nf\ng\nh\n", "base");
    s.fixture.write("a.txt", "a\nB\nc\nd\ne\nf\ng\nh\n");
    auto unstaged = s.repo.getUnstagedDiff(unstagedFile("a.txt"));
    ASSERT_EQ(unstaged.size(), 1u);
    // Edited again since: a line inserted above moves every number.
    const std::string edited = "new\na\nB\nc\nd\ne\nf\ng\nh\n";
    s.fixture.write("a.txt", edited);
    s.eventNames();

    // Runs one operation and checks the error's kind, then the index, the file and the stream.
    // ADD_FAILURE does not stop the test, so these checks still run when no error came.
    auto expectFailure = [&](auto operation, GitError::Case kind) {
        try {
            operation();
            ADD_FAILURE() << "no error";
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), kind) << error.what();
        }
        EXPECT_EQ(s.index("a.txt"), "a\nb\nc\nd\ne\nf\ng\nh\n");
        EXPECT_EQ(s.fixture.read("a.txt"), edited);
        EXPECT_TRUE(s.eventNames().empty());
    };
    auto line = findLine(unstaged, LineType::added, "B");
    ASSERT_TRUE(line);
    // The three calls share one setup, which works because each has to leave everything as it
    // found it.
    expectFailure([&] { s.repo.stageHunk(unstaged[0], unstagedFile("a.txt")); }, GitError::Case::changedSinceShown);
    expectFailure([&] { s.repo.stageLine(static_cast<std::int64_t>(line->line), 2, std::nullopt, unstaged[0],
                                         unstagedFile("a.txt")); },
                  GitError::Case::changedSinceShown);
    expectFailure([&] { s.repo.discardHunk(unstaged[0], unstagedFile("a.txt")); }, GitError::Case::changedSinceShown);
}

TEST(GitRepositoryStagingTest, StaleStagedHunkFailsToUnstage) {
    Scratch s;
    s.fixture.commitFile("a.txt", "a\nb\nc\n", "base");
    s.fixture.write("a.txt", "a\nB\nc\n");
    s.fixture.gitOK({"add", "a.txt"});
    // Read before the second `git add`, so this hunk still says that "b" became "B" while the
    // index goes on to hold "BB".
    auto staged = s.repo.getStagedDiff(stagedFile("a.txt"));
    s.fixture.write("a.txt", "a\nBB\nc\n");
    s.fixture.gitOK({"add", "a.txt"});
    s.eventNames();
    try {
        s.repo.unstageHunk(staged[0], stagedFile("a.txt"));
        ADD_FAILURE() << "no error";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::changedSinceShown) << error.what();
    }
    // Falling back to HEAD's "b" would lose the newer staged "BB", so the entry has to stay as the
    // second add left it.
    EXPECT_EQ(s.index("a.txt"), "a\nBB\nc\n");
    EXPECT_TRUE(s.eventNames().empty());
}

// Lines move as the bytes git printed, not as the text shown: a file in
// another encoding, mixed bytes, CRLF and a missing final newline come out of
// every line and hunk step byte for byte. Two lines that read alike once
// their ill-formed bytes are replaced ("caf\xE9", "caf\xE8") stay a change.
TEST(GitRepositoryStagingTest, LinesAndHunksMoveTheirBytesWhateverTheEncoding) {
    struct Contents {
        const char* label;
        std::string path, head, work;
    };
    // The bytes \xE9, \xFF and \xC0\xAF are not valid UTF-8 where they stand, and \xE2\x82 is a
    // three-byte sequence cut short. In the last row the final line gains a newline, so it appears
    // as removed and added again although its text is the same.
    const std::vector<Contents> cases{
        {"latin-1", "caf\xE9.txt", "a\ncaf\xE9\nb\n", "a\ncaf\xE8\nb\nna\xEFve\n"},
        {"mixed bytes", "m.txt", "x \xC3\xA9 \xFF\n\xC0\xAF\nend\n", "x \xC3\xA9 \xFE\n\xC0\xAF\nend\n\xE2\x82\n"},
        {"crlf", "c.txt", "a\r\nb\r\n", "a\r\nc\xE9\r\nb\r\n"},
        {"no final newline", "n.txt", "a\nb\xE9", "a\nb\xE9\nc\xE9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch s;
        s.fixture.commitFile(c.path, c.head, "base");
        s.fixture.write(c.path, c.work);
        // Compares index and working file together after each step. Apart from the final discard,
        // the work argument stays the same throughout, since no other step may touch the file.
        auto expectBytes = [&](const std::string& index, const std::string& work, const char* step) {
            EXPECT_EQ(s.index(c.path), index) << step;
            EXPECT_EQ(s.fixture.read(c.path), work) << step;
        };
        const WorkingTreeFile unstaged = unstagedFile(c.path), staged = stagedFile(c.path);

        auto hunks = s.repo.getUnstagedDiff(unstaged);
        ASSERT_EQ(hunks.size(), 1u);
        // Shown as text: every line reads as UTF-8.
        for (const auto& line : hunks[0].lines) EXPECT_TRUE(isValidUTF8(line.text()));
        s.repo.stageHunk(hunks[0], unstaged);
        expectBytes(c.work, c.work, "stage hunk");
        // at(0) throws if the staged diff is empty, which fails the test instead of reading past
        // the end.
        s.repo.unstageHunk(s.repo.getStagedDiff(staged).at(0), staged);
        expectBytes(c.head, c.work, "unstage hunk");

        // One line (or pair) at a time, until nothing is left to move.
        for (int step = 0; step < 10; ++step) {
            // Read anew each round, because every move changes the positions and numbers in the
            // diff. In the latin-1 row the first round moves the changed pair, the second the
            // added line, and the third finds nothing left.
            hunks = s.repo.getUnstagedDiff(unstaged);
            if (hunks.empty()) break;
            const auto changed = std::find_if(hunks[0].lines.begin(), hunks[0].lines.end(),
                                              [](const DiffLine& line) { return line.type != LineType::unchanged; });
            ASSERT_NE(changed, hunks[0].lines.end());
            // The distance from the first line is the position stageLine expects.
            s.repo.stageLine(changed - hunks[0].lines.begin(), std::nullopt, std::nullopt, hunks[0], unstaged);
        }
        expectBytes(c.work, c.work, "stage lines");
        // From the end: a last line that lacks its newline reads as removed and
        // added again, and putting the removed one back first would add it anew.
        for (int step = 0; step < 10; ++step) {
            hunks = s.repo.getStagedDiff(staged);
            if (hunks.empty()) break;
            const auto changed = std::find_if(hunks[0].lines.rbegin(), hunks[0].lines.rend(),
                                              [](const DiffLine& line) { return line.type != LineType::unchanged; });
            ASSERT_NE(changed, hunks[0].lines.rend());
            // Turns the reverse iterator into a position from the front: in a hunk of five lines
            // whose last is changed, rend minus changed is 5, and one less gives 4.
            s.repo.unstageLine(hunks[0].lines.rend() - changed - 1, std::nullopt, std::nullopt, hunks[0], staged);
        }
        expectBytes(c.head, c.work, "unstage lines");

        // The index is back at the committed bytes while the file still has the edited ones, so
        // the single hunk left covers the whole edit and its discard must restore the committed
        // bytes exactly.
        s.repo.discardHunk(s.repo.getUnstagedDiff(unstaged).at(0), unstaged);
        expectBytes(c.head, c.head, "discard hunk");
    }
}

// The commit detail reverts a hunk in another encoding by its bytes too.
TEST(GitRepositoryStagingTest, ACommittedHunkInAnotherEncodingIsRevertedByItsBytes) {
    Scratch s;
    s.fixture.commitFile("caf\xE9.txt", "a\ncaf\xE9\n", "base");
    // The commit both replaces a line and adds one, close enough to share a hunk, so one revert
    // has to undo the two changes together.
    s.fixture.commitFile("caf\xE9.txt", "a\ncaf\xE8\nna\xEFve\n", "latin");
    const auto hunks = s.repo.getFileDiff(s.fixture.head(), "caf\xE9.txt", std::nullopt);
    ASSERT_EQ(hunks.size(), 1u);
    s.repo.revertHunk(hunks[0], "caf\xE9.txt");
    EXPECT_EQ(s.fixture.read("caf\xE9.txt"), "a\ncaf\xE9\n");
}

// A refused call must leave no trace: the index and the stream are checked after all the refusals,
// so a half-done step in any of them would show.
TEST(GitRepositoryStagingTest, RefusalsComeBeforeAnyChange) {
    Scratch s;
    s.fixture.commitFile("a.txt", "a\n", "base");
    s.fixture.write("a.txt", "a\nb\n");
    s.fixture.write("new.txt", "n\n");
    s.fixture.write("other.txt", "o\n");
    // `add -N` records the path in the index without its content. That makes new.txt different
    // from other.txt, which the index does not know at all.
    s.fixture.gitOK({"add", "-N", "new.txt"});
    // This hunk belongs to a.txt and is passed with other paths below. The expected errors concern
    // the state of those files, so they have to come before the hunk is compared with any content.
    auto hunk = s.repo.getUnstagedDiff(unstagedFile("a.txt")).at(0);
    s.eventNames();

    try {
        s.repo.stageHunk(hunk, WorkingTreeFile("other.txt", std::nullopt, GitChangeType::untracked()));
        ADD_FAILURE();
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::fileNotInIndex);
    }
    try {
        // The path is in the index but described as untracked, and the error says so; other.txt
        // above fails with fileNotInIndex because it has no entry.
        s.repo.stageLine(0, std::nullopt, 1, hunk, WorkingTreeFile("new.txt", std::nullopt, GitChangeType::untracked()));
        ADD_FAILURE();
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::cannotStageHunkFromUntrackedFile);
    }
    // An unchanged line runs nothing and announces nothing.
    DiffHunk context = hunk;
    ASSERT_EQ(context.lines.at(0).type, LineType::unchanged);
    s.repo.stageLine(0, 1, 1, context, unstagedFile("a.txt"));
    // The hunk has two lines, "a" and the added "b", so position 7 is outside it and must give a
    // GitError, not a read past the end.
    EXPECT_THROW(s.repo.stageLine(7, 1, 1, context, unstagedFile("a.txt")), GitError);
    EXPECT_EQ(s.index("a.txt"), "a\n");
    EXPECT_TRUE(s.eventNames().empty());
}

TEST(GitRepositoryStagingTest, WholeFilesMoveWithTheirEvents) {
    Scratch s;
    s.fixture.commitFile("a.txt", "a\n", "base");
    s.fixture.commitFile("b.txt", "b\n", "base b");
    s.fixture.write("a.txt", "A\n");
    s.fixture.write("b.txt", "B\n");
    s.fixture.write("c.txt", "c\n");
    s.eventNames();

    s.repo.stageFile("a.txt");
    EXPECT_EQ(s.index("a.txt"), "A\n");
    s.repo.unstageFile("a.txt");
    EXPECT_EQ(s.index("a.txt"), "a\n");
    // b.txt is modified as well but not listed, so its index entry has to stay at the committed
    // content.
    s.repo.stageFiles({"a.txt", "c.txt"});
    EXPECT_EQ(s.index("c.txt"), "c\n");
    EXPECT_EQ(s.index("b.txt"), "b\n");
    s.repo.unstageFiles({"a.txt", "c.txt"});
    // HEAD has no c.txt, so unstaging it removes the entry; a.txt in the same list goes back to
    // HEAD's version.
    EXPECT_EQ(s.index("c.txt"), std::nullopt);
    // An empty list stages nothing and announces nothing: the seven calls in this block give six
    // events.
    s.repo.stageFiles({});
    s.repo.stageAllFiles();
    EXPECT_EQ(s.index("b.txt"), "B\n");
    s.repo.unstageAllFiles();
    EXPECT_EQ(s.index("b.txt"), "b\n");
    // The list forms announce the same events as the calls for all files, so a listener cannot
    // tell from the name that only some paths moved.
    EXPECT_EQ(s.eventNames(), (std::vector<std::string>{"fileStaged", "fileUnstaged", "allFilesStaged",
                                                        "allFilesUnstaged", "allFilesStaged", "allFilesUnstaged"}));

    try {
        // The path exists neither on disk nor in the index, so the call must fail, and without an
        // event.
        s.repo.stageFile("missing.txt");
        ADD_FAILURE();
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::stageFailed);
    }
    EXPECT_TRUE(s.eventNames().empty());
}

TEST(GitRepositoryStagingTest, StagingARenameAddsBothPaths) {
    Scratch s;
    s.fixture.commitFile("old.txt", "same\ncontent\nhere\n", "base");
    s.fixture.gitOK({"mv", "old.txt", "new.txt"});
    // `git mv` stages the rename; the reset puts the index back to HEAD and leaves the disk alone,
    // so old.txt is missing there and new.txt is present.
    s.fixture.gitOK({"reset", "-q"});
    // git does not pair an untracked file with a deleted one. Recording the path makes it a rename
    // in the working tree.
    s.fixture.gitOK({"add", "-N", "new.txt"});
    // Just the new name is passed; the removal of old.txt has to be staged along with it, or the
    // index would hold the content under both names.
    s.repo.stageFile("new.txt");
    EXPECT_EQ(s.index("old.txt"), std::nullopt);
    EXPECT_EQ(s.index("new.txt"), "same\ncontent\nhere\n");
}

// Both halves of a rename move together, on either side, whether one path
// or a list is given.
TEST(GitRepositoryStagingTest, RenamesMoveBothPathsInAndOutOfTheIndex) {
    struct Case {
        const char* name;
        bool staged;  // the rename starts staged (to unstage) or in the working tree (to stage)
        // The lambdas below capture nothing, so they convert to plain function pointers that get
        // the row's own repository.
        void (*act)(GitRepository&);
    };
    const Case cases[] = {
        {"unstageFile", true, [](GitRepository& r) { r.unstageFile("new.txt"); }},
        {"unstageFiles", true, [](GitRepository& r) { r.unstageFiles({"new.txt"}); }},
        {"stageFiles", false, [](GitRepository& r) { r.stageFiles({"new.txt"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        s.fixture.commitFile("old.txt", "same\ncontent\nhere\n", "base");
        // A bystander that every row checks at the end, so that a call which moves more than the
        // rename is noticed.
        s.fixture.commitFile("other.txt", "o\n", "other");
        s.fixture.gitOK({"mv", "old.txt", "new.txt"});
        if (!c.staged) {
            s.fixture.gitOK({"reset", "-q"});
            s.fixture.gitOK({"add", "-N", "new.txt"});
        }
        c.act(s.repo);
        if (c.staged) {
            EXPECT_EQ(s.index("old.txt"), "same\ncontent\nhere\n");
            EXPECT_EQ(s.index("new.txt"), std::nullopt);
        } else {
            EXPECT_EQ(s.index("old.txt"), std::nullopt);
            EXPECT_EQ(s.index("new.txt"), "same\ncontent\nhere\n");
        }
        EXPECT_EQ(s.index("other.txt"), "o\n");
    }
}

// Unstaging one file looks for a staged rename only where HEAD holds no file
// under the name: a rename ends only at a path the index added. Names that
// read as revision syntax must still be looked up as names.
TEST(GitRepositoryStagingTest, UnstagingAFileLooksForARenameOnlyWhereHeadHasNoFileThere) {
    struct Case {
        const char* name;
        std::string path;        // staged and then unstaged
        std::string previous;    // the rename's old path, or "" for a changed file
        // How many runs the runner must count under "renames" for this one unstaging.
        int renameDiffs;
    };
    // ":", "^{tree}" and "@{0}~1" mean something in git's revision syntax, yet here they are parts
    // of file names. In the last row HEAD has "p" as a folder, not a file, so the lookup for a
    // rename has to run although the name exists there.
    const Case cases[] = {
        {"changed file", "a.txt", "", 0},
        {"colon", "a:b.txt", "", 0},
        {"peel suffix", "x^{tree}", "", 0},
        {"reflog and ancestor suffixes", "y@{0}~1", "", 0},
        {"bytes outside UTF-8", "caf\xe9 \n.txt", "", 0},
        {"rename to a new name", "new:name^{blob}", "old.txt", 1},
        {"rename onto the place of a folder", "p", "p/x.txt", 1},
    };
    // The renamed file keeps this text unchanged, so git pairs the two paths; the changed-file
    // rows append a sixth line instead.
    const std::string text = "one\ntwo\nthree\nfour\nfive\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GitFixture fixture;
        auto runner = std::make_shared<kelvane::testing::SimpleGitRunner>(fixture.repo());
        GitRepository repo{fixture.repo(), std::make_shared<ObjectCache>(), runner, runner};
        fixture.commitFile("other.txt", "o\n", "other");
        if (c.previous.empty()) {
            fixture.commitFile(c.path, text, "base");
            fixture.write(c.path, text + "six\n");
        } else {
            fixture.commitFile(c.previous, text, "base");
            // The old path is taken out of the index and then off the disk in separate steps, so
            // that the new path can be written before both halves are staged together.
            fixture.gitOK({"rm", "-q", "--cached", "--", c.previous});
            std::filesystem::remove(fixture.repo() / c.previous);
            fixture.write(c.path, text);
        }
        fixture.gitOK({"add", "-A"});
        // Read after the setup, so the difference counts the single unstageFile call.
        const int renamesBefore = runner->runCount("renames");
        repo.unstageFile(c.path);
        EXPECT_EQ(runner->runCount("renames") - renamesBefore, c.renameDiffs);
        // Does the work of Scratch::index for a fixture held outside Scratch: it prints the blob
        // from the index and takes a nonzero exit as absence.
        const auto inIndex = [&fixture](const std::string& path) -> std::optional<std::string> {
            auto shown = fixture.git({"cat-file", "blob", ":" + path});
            if (shown.exitCode != 0) return std::nullopt;
            return shown.out;
        };
        if (c.previous.empty()) {
            EXPECT_EQ(inIndex(c.path), text);
        } else {
            // The rename is undone on both sides: the old path is back with its content and the
            // new one has no entry.
            EXPECT_EQ(inIndex(c.previous), text);
            EXPECT_EQ(inIndex(c.path), std::nullopt);
        }
        EXPECT_EQ(inIndex("other.txt"), "o\n");
    }
}

// A staged deletion has hunks in the staged diff, but nothing left in the
// index to take them out of.
TEST(GitRepositoryStagingTest, HunksOfAStagedDeletionAreNotInTheIndex) {
    Scratch s;
    s.fixture.commitFile("gone.txt", "a\nb\n", "base");
    // --cached removes the entry and keeps the file on disk, which is why the file is described as
    // deleted on the staged side and untracked in the working tree.
    s.fixture.gitOK({"rm", "-q", "--cached", "gone.txt"});
    const WorkingTreeFile file("gone.txt", GitChangeType::deleted(), GitChangeType::untracked());
    auto hunks = s.repo.getStagedDiff(file);
    ASSERT_EQ(hunks.size(), 1u);
    s.eventNames();
    // The hunk and its first line are tried in turn against the same state, which holds for the
    // second attempt because the first must change nothing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt == 0) {
                s.repo.unstageHunk(hunks[0], file);
            } else {
                s.repo.unstageLine(0, 1, std::nullopt, hunks[0], file);
            }
            ADD_FAILURE() << attempt;
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), GitError::Case::fileNotInIndex) << attempt;
        }
    }
    EXPECT_EQ(s.index("gone.txt"), std::nullopt);
    EXPECT_TRUE(s.eventNames().empty());
}

TEST(GitRepositoryDiscardTest, FilesAreDiscardedByKind) {
    Scratch s;
    s.fixture.commitFile("tracked.txt", "t\n", "base");
    s.fixture.write("tracked.txt", "T\n");
    s.fixture.write("untracked.txt", "u\n");
    s.eventNames();

    s.repo.discardFile("tracked.txt");
    EXPECT_EQ(s.fixture.read("tracked.txt"), "t\n");
    s.repo.discardFile("untracked.txt");
    EXPECT_FALSE(s.fixture.exists("untracked.txt"));
    // A path found neither on disk nor in git is passed over without an error and without an
    // event, so three calls give two events.
    s.repo.discardFile("nowhere.txt");
    EXPECT_EQ(s.eventNames(), (std::vector<std::string>{"fileDiscarded", "fileDiscarded"}));
}

// A `git add` in a terminal touches only .git/index, which the application's
// watcher ignores: the engine's cached listing must not keep calling the
// file untracked, or the discard deletes it.
TEST(GitRepositoryDiscardTest, AFileStagedOutsideTheEngineIsRestoredNotDeleted) {
    Scratch s;
    s.fixture.commitFile("tracked.txt", "t\n", "base");
    s.fixture.write("new.txt", "n\n");
    // Lists the index (new.txt untracked) and changes nothing.
    s.repo.discardFile("absent.txt");

    s.fixture.gitOK({"add", "--", "new.txt"});
    // The edit after the add makes the outcome visible: "n" can come back only from the index,
    // since HEAD has no such file.
    s.fixture.write("new.txt", "edited\n");
    s.repo.discardFile("new.txt");
    ASSERT_TRUE(s.fixture.exists("new.txt"));
    EXPECT_EQ(s.fixture.read("new.txt"), "n\n");
    EXPECT_EQ(s.index("new.txt"), "n\n");
    // The blank second column shows that the working file matches the index again, and "A" that
    // the staged addition was kept.
    EXPECT_EQ(s.fixture.git({"status", "--porcelain"}).out, "A  new.txt\n");
}

// An index git cannot read says nothing about the path: it must not be
// taken for untracked and deleted.
TEST(GitRepositoryDiscardTest, AnUnreadableIndexFailsTheDiscardAndDeletesNothing) {
    Scratch s;
    s.fixture.commitFile("tracked.txt", "t\n", "base");
    s.fixture.write("tracked.txt", "T\n");
    // Overwrites the index with bytes git rejects, so a query about the path fails instead of
    // answering that the path is not there.
    s.fixture.write(".git/index", "not an index");
    s.eventNames();
    try {
        s.repo.discardFile("tracked.txt");
        ADD_FAILURE() << "no error";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::workingTreeStatusFailed);
    }
    // The edit has to survive: neither deleting nor restoring the file is right when its state is
    // unknown.
    EXPECT_EQ(s.fixture.read("tracked.txt"), "T\n");
    EXPECT_TRUE(s.eventNames().empty());
}

TEST(GitRepositoryDiscardTest, AnUntrackedRepositoryInsideIsLeftWithItsHistoryAndTheReasonSaid) {
    Scratch s;
    s.fixture.commitFile("tracked.txt", "t\n", "base");
    s.fixture.gitOK({"init", "-q", "nested"});
    s.fixture.write("nested/inner.txt", "inner\n");
    s.fixture.gitIn(s.fixture.repo() / "nested", {"add", "inner.txt"});
    // The commit gives the inner repository a history of its own, which deleting the folder would
    // destroy.
    s.fixture.gitIn(s.fixture.repo() / "nested", {"commit", "-q", "-m", "inner"});
    s.eventNames();
    // git lists such a folder with a trailing slash, but a caller may pass it without one; both
    // spellings must be refused.
    for (const char* listed : {"nested/", "nested"}) {
        try {
            s.repo.discardFile(listed);
            ADD_FAILURE() << "no error for " << listed;
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), GitError::Case::cannotDiscardFolder) << listed;
        }
    }
    EXPECT_EQ(s.fixture.read("nested/inner.txt"), "inner\n");
    EXPECT_TRUE(std::filesystem::exists(s.fixture.repo() / "nested" / ".git" / "HEAD"));
    EXPECT_TRUE(s.eventNames().empty());
}

TEST(GitRepositoryDiscardTest, DiscardingARenameInTheWorkingTreeLeavesNothingBehind) {
    Scratch s;
    s.fixture.commitFile("old.txt", "same\ncontent\nhere\n", "base");
    s.fixture.gitOK({"mv", "old.txt", "new.txt"});
    s.fixture.gitOK({"reset", "-q"});
    s.fixture.gitOK({"add", "-N", "new.txt"});
    // Checks the setup before the discard is judged: "R" in the second column is a rename in the
    // working tree with nothing staged.
    ASSERT_EQ(s.fixture.git({"status", "--porcelain"}).out, " R old.txt -> new.txt\n");
    s.eventNames();

    // Given the new name alone, the discard has to bring back the old file and remove the new one,
    // and it announces that as one event.
    s.repo.discardFile("new.txt");
    EXPECT_EQ(s.fixture.git({"status", "--porcelain"}).out, "");
    EXPECT_EQ(s.fixture.read("old.txt"), "same\ncontent\nhere\n");
    EXPECT_FALSE(s.fixture.exists("new.txt"));
    EXPECT_EQ(s.eventNames(), std::vector<std::string>{"fileDiscarded"});
}

TEST(GitRepositoryDiscardTest, DiscardingStagedFilesNeverStopsHalfway) {
    Scratch s;
    s.fixture.commitFile("tracked.txt", "t\n", "base");
    s.fixture.write("tracked.txt", "T\n");
    s.fixture.gitOK({"add", "tracked.txt"});
    // Three versions now exist: "t" in HEAD, "T" in the index and "TT" on disk. Going back to "t"
    // in both places shows that the content came from HEAD and not from the index.
    s.fixture.write("tracked.txt", "TT\n");
    s.fixture.write("new.txt", "n\n");
    s.fixture.gitOK({"add", "new.txt"});
    s.eventNames();

    s.repo.discardStagedFile("tracked.txt");
    EXPECT_EQ(s.fixture.read("tracked.txt"), "t\n");
    EXPECT_EQ(s.index("tracked.txt"), "t\n");
    // HEAD has no version to go back to, so the discard takes away both the entry and the file.
    s.repo.discardStagedFile("new.txt");
    EXPECT_FALSE(s.fixture.exists("new.txt"));
    EXPECT_EQ(s.index("new.txt"), std::nullopt);
    EXPECT_EQ(s.fixture.git({"status", "--porcelain"}).out, "");
    EXPECT_EQ(s.eventNames(), (std::vector<std::string>{"fileDiscarded", "fileDiscarded"}));
}

// The index is looked up by the name's own bytes: a name that is not UTF-8
// must not read as missing there, or its discard deletes the file HEAD has.
TEST(GitRepositoryDiscardTest, AStagedFileWhoseNameIsNotUTF8IsRestored) {
    // The second name has such a byte in its folder as well, so each part of the path has to pass
    // through unchanged.
    for (const std::string path : {"caf\xe9.txt", "d\xff/caf\xe8"}) {
        SCOPED_TRACE(path);
        Scratch s;
        s.fixture.commitFile(path, "t\n", "base");
        s.fixture.write(path, "T\n");
        s.fixture.gitOK({"add", "--", path});
        s.repo.discardStagedFile(path);
        // Asserted before the content is read, so that a deleted file is reported as such.
        ASSERT_TRUE(s.fixture.exists(path));
        EXPECT_EQ(s.fixture.read(path), "t\n");
        EXPECT_EQ(s.index(path), "t\n");
        EXPECT_EQ(s.fixture.git({"status", "--porcelain"}).out, "");
    }
}

TEST(GitRepositoryDiscardTest, WholeTreeDiscardsKeepIgnoredFilesAndNestedRepositories) {
    for (bool everything : {true, false}) {
        SCOPED_TRACE(everything ? "discardAllFiles" : "discardUnstagedChanges");
        Scratch s;
        s.fixture.commitFile(".gitignore", "*.log\nbuild/\n", "ignore");
        s.fixture.commitFile("a.txt", "a\n", "base");
        s.fixture.write("a.txt", "staged\n");
        s.fixture.gitOK({"add", "a.txt"});
        s.fixture.write("a.txt", "unstaged\n");
        s.fixture.write("new/u.txt", "u\n");
        // Ignored by the *.log rule but next to an untracked file in the same folder. The clean
        // therefore may not delete the new folder as a whole.
        s.fixture.write("new/keep.log", "l\n");
        s.fixture.write("build/out", "o\n");
        // A repository of its own inside the tree (not yet a submodule).
        ASSERT_EQ(s.fixture.gitIn(s.fixture.repo(), {"init", "-q", "nested"}).exitCode, 0);
        s.fixture.write("nested/work.txt", "w\n");
        s.eventNames();

        if (everything) {
            s.repo.discardAllFiles();
        } else {
            s.repo.discardUnstagedChanges();
        }
        // discardAllFiles goes back to HEAD and so drops the staged version, while
        // discardUnstagedChanges goes back to the index and keeps it.
        EXPECT_EQ(s.fixture.read("a.txt"), everything ? "a\n" : "staged\n");
        EXPECT_EQ(s.index("a.txt"), everything ? "a\n" : "staged\n");
        EXPECT_FALSE(s.fixture.exists("new/u.txt"));
        EXPECT_TRUE(s.fixture.exists("new/keep.log"));
        EXPECT_TRUE(s.fixture.exists("build/out"));
        EXPECT_TRUE(s.fixture.exists("nested/work.txt"));
        // Both calls announce the same event, once, however many files they touched.
        EXPECT_EQ(s.eventNames(), std::vector<std::string>{"allFilesDiscarded"});
    }
}

TEST(GitRepositoryDiscardTest, AFailedCleanIsReportedByBothWholeTreeDiscards) {
    for (bool everything : {true, false}) {
        SCOPED_TRACE(everything ? "discardAllFiles" : "discardUnstagedChanges");
        Scratch s;
        s.fixture.commitFile("a.txt", "a\n", "base");
        s.fixture.write("a.txt", "A\n");
        s.fixture.write("u.txt", "u\n");
        // git refuses to clean without -f once clean.requireForce is on and
        // -f is not enough when it is given as an unreadable value.
        s.fixture.gitOK({"config", "clean.requireForce", "maybe"});
        s.eventNames();
        try {
            if (everything) {
                s.repo.discardAllFiles();
            } else {
                s.repo.discardUnstagedChanges();
            }
            ADD_FAILURE() << "no error";
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), GitError::Case::cleanFailed);
        }
        // The untracked file is still there, so announcing a discard would be wrong; the error
        // must be the only report.
        EXPECT_TRUE(s.fixture.exists("u.txt"));
        EXPECT_TRUE(s.eventNames().empty());
    }
}

}  // namespace

}  // namespace git_repository_staging_tests
