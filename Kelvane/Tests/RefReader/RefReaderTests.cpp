/*
 * Checks how RefReader turns git's output into refs grouped by commit, the id and branch of HEAD,
 * and stashes, and which answers it keeps in an ObjectCache. Tests with a scripted runner feed it
 * prepared output and count the runs, which tells a cached answer from a fresh one; others compare
 * with real repositories. Listings are parsed as one text by parseRefs or in pieces by getRefs,
 * and both must give the same order: branches first, then tags sorted by name, with each commit
 * standing where its first ref falls.
 */
#include <kelvane/RefReader/RefReader.h>

#include <kelvane/GitCommand/CommandRunner.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/ScriptedGitRunner.h"
#include "Support/SimpleGitRunner.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <thread>

namespace ref_reader_tests {

using namespace kelvane;
using kelvane::testing::GitFixture;
using kelvane::testing::ScriptedGitRunner;
using kelvane::testing::SimpleGitRunner;

namespace {

// The character is not checked, so the tests also use it to make ids that must be refused, such as
// hex('g') or hex('a', 39).
std::string hex(char c, std::size_t length = 40) { return std::string(length, c); }

using Listing = std::vector<std::pair<std::string, std::vector<GitRef>>>;

// Flattens the groups into vectors, so that comparing two listings also compares the order of the
// commits and of the refs at each commit. The commit ids are copied into strings, so the result
// does not depend on refs staying alive.
Listing listed(const RefsByCommit& refs) {
    Listing result;
    for (const auto& [commit, atCommit] : refs) result.emplace_back(std::string(commit), atCommit.toGitRefs());
    return result;
}

// Members are initialized in the order they are declared, so runner and cache must stay above
// reader, which is built from them. Each object starts with an empty cache and no runs counted.
struct Scripted {
    std::shared_ptr<ScriptedGitRunner> runner = std::make_shared<ScriptedGitRunner>();
    std::shared_ptr<ObjectCache> cache = std::make_shared<ObjectCache>();
    RefReader reader{runner, cache};
};

std::chrono::system_clock::time_point at(std::int64_t seconds) {
    return std::chrono::system_clock::time_point{std::chrono::seconds{seconds}};
}

}  // namespace

TEST(RefReaderTest, GroupsRefsBranchesFirstThenTagsByName) {
    const std::string c1 = hex('1'), c2 = hex('2'), c4 = hex('4'), c5 = hex('5'), tagObject = hex('7');
    // The annotated tag release-1 is listed with its object's id first and then, on the ^{} line,
    // with the commit c4 it leads to; only c4 may appear in the result. The remote's HEAD, the
    // stash, the notes ref, the line without a space and the peeled line whose tag is not listed
    // give no refs.
    const std::string output = "\n" + c1 + " refs/heads/main\n" + c2 + " refs/heads/zfeature\n" + c1 +
                               " refs/remotes/origin/HEAD\n" + c1 + " refs/remotes/origin/main\n" + hex('3') +
                               " refs/stash\n" + tagObject + " refs/tags/release-1\n" + c4 +
                               " refs/tags/release-1^{}\n" + c1 + " refs/tags/release-10\n" + c1 +
                               " refs/tags/release-2\n" + c5 + " refs/tags/only-tag\n" + hex('6') +
                               " refs/tags/ghost^{}\n" + "no-space-line\n" + hex('8') + " refs/notes/commits\r\n";
    const Listing expected{
        {c1,
         {{"main", c1, RefType::localBranch},
          {"origin/main", c1, RefType::remoteBranch},
          {"release-10", c1, RefType::tag},
          {"release-2", c1, RefType::tag}}},
        {c2, {{"zfeature", c2, RefType::localBranch}}},
        {c5, {{"only-tag", c5, RefType::tag}}},
        {c4, {{"release-1", c4, RefType::tag}}},
    };
    EXPECT_EQ(listed(RefReader::parseRefs(output)), expected);
    EXPECT_TRUE(RefReader::parseRefs("").empty());

    RefsByCommit refs = RefReader::parseRefs(output);
    EXPECT_TRUE(refs.contains(c5));
    EXPECT_FALSE(refs.contains(tagObject));
    // c1 and c2 come from branches. Among the tags only-tag sorts first, so c5 precedes c4
    // although its line comes later; release-10 and release-2 join the entry c1 already has.
    EXPECT_EQ(refs.commits(), (std::vector<std::string>{c1, c2, c5, c4}));
}

TEST(RefReaderTest, ServesRefsHeadAndStashesFromTheCacheUntilRemoved) {
    Scripted s;
    s.runner->respond("showRef", CommandResult(hex('a') + " refs/heads/main\n", "", 0));
    s.runner->respond("revParse", CommandResult(hex('a') + "\n", "", 0));
    // The explicit lengths keep the NUL bytes, at which a plain C string would end. "\0" and
    // "100\0" are separate literals because "\0100" would be read as the octal escape \010
    // followed by a 0.
    s.runner->respond("stashList", CommandResult(std::string("stash@{0}\0", 10) + hex('b') +
                                                     std::string("\0" "100\0" "On main: x", 16), "", 0));
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(s.reader.getRefs().size(), 1u);
        EXPECT_EQ(s.reader.getHEAD(), hex('a'));
        EXPECT_EQ(s.reader.getStashes().size(), 1u);
    }
    // Three questions were asked twice, but only the first round reached the runner.
    EXPECT_EQ(s.runner->runCount(), 3);
    EXPECT_EQ(s.cache->stats().memoryUsage, 500 + 40 + 500);

    // Each answer has its own key, so all three must be removed before every question runs git
    // again: 3 runs and 3 more make 6.
    s.cache->remove(CacheKey::refs());
    s.cache->remove(CacheKey::head());
    s.cache->remove(CacheKey::stashes());
    s.reader.getRefs();
    s.reader.getHEAD();
    s.reader.getStashes();
    EXPECT_EQ(s.runner->runCount(), 6);
}

TEST(RefReaderTest, FailedOrUnusableAnswersAreNotCached) {
    Scripted s;
    s.runner->respond("showRef", CommandResult("", "", 1));
    s.runner->respond("revParse", CommandResult(hex('a', 39) + "\n", "", 0));
    // This answer and the failed listing come back as empty results, not as exceptions, so a
    // caller cannot tell them from a repository without stashes or refs.
    s.runner->respond("stashList", CommandResult("", "fatal: not a git repository", 128));
    s.runner->respond("symbolicRef", CommandResult("refs/heads/feature/x\n", "", 0));
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(s.reader.getRefs().empty());
        EXPECT_EQ(s.reader.getHEAD(), std::nullopt);
        EXPECT_TRUE(s.reader.getStashes().empty());
        EXPECT_EQ(s.reader.getHEADBranch(), "feature/x");
    }
    // Four questions in two rounds make 8 runs. The branch is counted in both rounds although its
    // answer is good, because getHEADBranch does not cache at all.
    EXPECT_EQ(s.runner->runCount(), 8);
    EXPECT_EQ(s.cache->stats().currentSize, 0);
}

TEST(RefReaderTest, HeadAndBranchAnswers) {
    struct Case {
        const char* name;
        CommandResult result;
        std::optional<std::string> expected;
    };
    // White space around the id is trimmed and the case of its digits is kept. What remains must
    // be 40 or 64 hexadecimal digits; 39 digits or a letter g give no id, just as a failed command
    // does.
    const Case headCases[] = {
        {"sha-1", {hex('a') + "\n", "", 0}, hex('a')},
        {"sha-256", {"  " + hex('F', 64) + "\r\n", "", 0}, hex('F', 64)},
        {"39 digits", {hex('a', 39), "", 0}, std::nullopt},
        {"not hexadecimal", {hex('g'), "", 0}, std::nullopt},
        {"empty", {"\n", "", 0}, std::nullopt},
        {"no commit yet", {"", "fatal: Needed a single revision", 128}, std::nullopt},
    };
    for (const Case& c : headCases) {
        // A new reader and cache for each case, since an id cached by an earlier case would
        // otherwise be served here without asking the runner.
        Scripted s;
        s.runner->respond("revParse", c.result);
        EXPECT_EQ(s.reader.getHEAD(), c.expected) << c.name;
        // The key is present exactly when an id was returned; a missing HEAD is not remembered, so
        // a first commit made later can be seen.
        EXPECT_EQ(s.cache->contains(CacheKey::head()), c.expected.has_value()) << c.name;
        EXPECT_EQ(s.runner->arguments().front(), (std::vector<std::string>{"rev-parse", "--verify", "HEAD"}));
    }
    // Only the leading refs/heads/ is removed, so feature/x keeps its slash. A symbolic HEAD that
    // points outside refs/heads/ counts as no branch.
    const Case branchCases[] = {
        {"branch", {"refs/heads/main\n", "", 0}, "main"},
        {"nested branch", {"refs/heads/feature/x\n", "", 0}, "feature/x"},
        {"detached", {"", "fatal: ref HEAD is not a symbolic ref", 128}, std::nullopt},
        {"not a branch", {"refs/remotes/origin/main\n", "", 0}, std::nullopt},
    };
    for (const Case& c : branchCases) {
        Scripted s;
        s.runner->respond("symbolicRef", c.result);
        EXPECT_EQ(s.reader.getHEADBranch(), c.expected) << c.name;
    }
}

TEST(RefReaderTest, RunnerErrorsPassThroughAndCacheNothing) {
    Scripted s;
    // Here the runner itself throws, unlike a command that runs and exits with an error, which
    // getRefs answers with an empty result.
    s.runner->fail("showRef", std::make_exception_ptr(GitError::gitNotFound()));
    try {
        s.reader.getRefs();
        FAIL() << "expected an error";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::gitNotFound);
    }
    EXPECT_EQ(s.cache->stats().currentSize, 0);
}

// getRefs parses while git still writes, so the listing may arrive cut
// anywhere: inside a line, a character or the white space trimmed at its ends.
TEST(RefReaderTest, ListingsCutAnywhereGiveTheSameRefs) {
    const std::string c1 = hex('1'), c2 = hex('2'), c3 = hex('3');
    struct Case {
        const char* name;
        std::string output;
        Listing expected;
    };
    // In the first case v1 moves from c2 to c3 through its peeled line, yet c2 stays in the result
    // because origin/topic is there too. In the fourth the listing ends with the first two bytes
    // of a three-byte character; trimming the end must not take them away. The word of 70 letters
    // has no space and gives no ref, and the line after it must still be read.
    const Case cases[] = {
        {"mixed kinds, CRLF and junk lines",
         c1 + " refs/heads/main\r\n" + c2 + " refs/tags/v1\r\n" + c3 + " refs/tags/v1^{}\r\nno-space\r\n" + c1 +
             " refs/remotes/origin/HEAD\n" + c2 + " refs/remotes/origin/topic\n",
         {{c1, {{"main", c1, RefType::localBranch}}},
          {c2, {{"origin/topic", c2, RefType::remoteBranch}}},
          {c3, {{"v1", c3, RefType::tag}}}}},
        {"white space around the whole listing is trimmed, inside lines it is kept",
         " \t\n\u00A0\t" + c1 + " refs/heads/a\u00A0\n" + c2 + " refs/heads/b\t \u2028\n\u3000",
         {{c1, {{"a\u00A0", c1, RefType::localBranch}}}, {c2, {{"b", c2, RefType::localBranch}}}}},
        {"a name listed twice keeps its last id; non-ASCII names",
         c1 + " refs/tags/\u00e4rger\n" + c2 + " refs/tags/\u00e4rger\n" + c3 +
             " refs/heads/\u00fcber-\u65e5\u672c",
         {{c3, {{"\u00fcber-\u65e5\u672c", c3, RefType::localBranch}}}, {c2, {{"\u00e4rger", c2, RefType::tag}}}}},
        {"names that are not UTF-8 keep their bytes, for git to be given them again",
         c1 + " refs/heads/x\xC3\n" + c2 + " refs/heads/y\xE2\x82",
         {{c1, {{"x\xC3", c1, RefType::localBranch}}}, {c2, {{"y\xE2\x82", c2, RefType::localBranch}}}}},
        {"white space only", " \n\t\u00A0\n", {}},
        {"64-character ids, names longer than a line's first 64 bytes, a line of one long word",
         hex('6', 64) + " refs/heads/" + std::string(60, 'n') + "\n" + hex('7', 64) + " refs/tags/t\n" +
             std::string(70, 'w') + "\n" + c1 + " refs/heads/m",
         {{hex('6', 64), {{std::string(60, 'n'), hex('6', 64), RefType::localBranch}}},
          {c1, {{"m", c1, RefType::localBranch}}},
          {hex('7', 64), {{"t", hex('7', 64), RefType::tag}}}}},
        {"vertical tabs and form feeds end lines; tabs and shift-outs do not",
         c1 + " refs/heads/a\tb\v" + c2 + " refs/heads/c\x0E\f" + c3 + " refs/heads/d",
         {{c1, {{"a\tb", c1, RefType::localBranch}}},
          {c2, {{"c\x0E", c2, RefType::localBranch}}},
          {c3, {{"d", c3, RefType::localBranch}}}}},
    };
    // Pieces of one byte split every character that has several bytes. In a listing that starts
    // with a 40-character id, 41 bytes take in the id and its space, so the first cut falls just
    // before the ref's name.
    const std::size_t pieceSizes[] = {0, 1, 2, 3, 7, 41, 64};
    for (const Case& c : cases) {
        for (std::size_t pieceSize : pieceSizes) {
            // Copied, kept where git wrote it, or kept in part and then copied.
            for (const std::size_t inPlace : {std::size_t{0}, SIZE_MAX, c.output.size() / 2 + 1}) {
                // The cache starts empty for each combination, so the listing is parsed anew for
                // each piece size and hand-over limit and never served from an earlier pass.
                Scripted s;
                s.runner->respond("showRef", CommandResult(c.output, "", 0));
                s.runner->streamInPiecesOf(pieceSize);
                s.runner->handOverInPlace(inPlace);
                EXPECT_EQ(listed(s.reader.getRefs()), c.expected)
                    << c.name << ", pieces of " << pieceSize << ", in place up to " << inPlace;
            }
        }
    }
}

// A long listing is grouped as git writes it; it must come out in the same
// order as a short one, whatever the pieces.
TEST(RefReaderTest, LongListingsKeepTheirOrder) {
    auto id = [](int i) {
        std::string text = std::to_string(i);
        // The padding letter is a hexadecimal digit, so the ids stay valid: 40 characters that end
        // in the number.
        return std::string(40 - text.size(), 'a') + text;
    };
    auto tagName = [](int i) {
        std::string text = std::to_string(i);
        // Padding to four digits makes string order equal to number order: t0009 sorts before
        // t0010, while t9 would sort after t10.
        return "t" + std::string(4 - text.size(), '0') + text;
    };
    std::string output;
    // Built with append, which adds each ref at the end of its commit's entry and sorts nothing.
    // The refs must therefore be appended in the final order: branches first, then tags by rising
    // name.
    RefsByCommit expected;
    for (int i = 0; i < 1000; ++i) {
        output += id(i) + " refs/heads/b" + std::to_string(i) + "\n";
        expected.append(GitRef("b" + std::to_string(i), id(i), RefType::localBranch));
    }
    // Tags listed backwards, every other one annotated, some at commits of their own.
    for (int i = 999; i >= 0; --i) {
        // Tag 300 gets the commit id(5300), which no branch has, while tag 301 joins branch b1 at
        // id(1). The ten tags divisible by 100 thus add ten commits after the thousand that the
        // branches made.
        const std::string target = i % 100 == 0 ? id(5000 + i) : id(i % 10);
        if (i % 2) {
            output += target + " refs/tags/" + tagName(i) + "\n";
        } else {
            // All annotated tags share one object id. If a peeled line were missed, that id would
            // show up as a commit and the comparison would fail.
            output += hex('f') + " refs/tags/" + tagName(i) + "\n" + target + " refs/tags/" + tagName(i) + "^{}\n";
        }
    }
    // Rising here, although the output lists the tags falling: at id(1) the order must be t0001,
    // t0011, t0021 and so on, after branch b1.
    for (int i = 0; i < 1000; ++i) {
        const std::string target = i % 100 == 0 ? id(5000 + i) : id(i % 10);
        expected.append(GitRef(tagName(i), target, RefType::tag));
    }
    const std::size_t pieceSizes[] = {0, 7, 4096};
    for (std::size_t pieceSize : pieceSizes) {
        Scripted s;
        s.runner->respond("showRef", CommandResult(output, "", 0));
        s.runner->streamInPiecesOf(pieceSize);
        EXPECT_EQ(listed(s.reader.getRefs()), listed(expected)) << "pieces of " << pieceSize;
    }
    EXPECT_EQ(listed(RefReader::parseRefs(output)), listed(expected));
}

// Tags in git's order are placed as they are read; a listing that leaves
// that order part way must give what sorting all tags at the end gives.
TEST(RefReaderTest, TagsPlacedInOrderAreTakenBackWhenTheOrderBreaks) {
    // object is the id of an annotated tag, which must never become a commit in the result.
    const std::string c1 = hex('1'), c2 = hex('2'), c3 = hex('3'), c4 = hex('4'), object = hex('7');
    auto line = [](const std::string& id, const std::string& name) { return id + " refs/" + name + "\n"; };
    auto branch = [](const std::string& name, const std::string& id) { return GitRef(name, id, RefType::localBranch); };
    auto tag = [](const std::string& name, const std::string& id) { return GitRef(name, id, RefType::tag); };
    struct Case {
        const char* name;
        std::string output;
        Listing expected;
    };
    // In the second case tag b has already opened an entry for c3 when heads/late arrives; c4 must
    // still come before c3, so that entry cannot stay where it was. In the third, v1 is listed
    // again with c4 but keeps the peeled c2, since a peeled id goes with the name and not with the
    // line before it; c4 gets no entry. In the fourth, t1 moves from c1 to c3, and c3 precedes c2
    // because t1 sorts before t2.
    const Case cases[] = {
        {"in order: tags join branches and each other, the last peeled on the last line",
         line(c1, "heads/main") + line(c2, "remotes/origin/main") + line(c2, "tags/a") + line(object, "tags/b") +
             line(c1, "tags/b^{}") + line(c3, "tags/c") + line(object, "tags/d") + c3 + " refs/tags/d^{}",
         {{c1, {branch("main", c1), tag("b", c1)}},
          {c2, {GitRef("origin/main", c2, RefType::remoteBranch), tag("a", c2)}},
          {c3, {tag("c", c3), tag("d", c3)}}}},
        {"a branch after tags",
         line(c1, "heads/main") + line(c2, "heads/topic") + line(c1, "tags/a") + line(object, "tags/b") +
             line(c3, "tags/b^{}") + line(c3, "tags/c") + line(c4, "heads/late") + line(c2, "tags/d"),
         {{c1, {branch("main", c1), tag("a", c1)}},
          {c2, {branch("topic", c2), tag("d", c2)}},
          {c4, {branch("late", c4)}},
          {c3, {tag("b", c3), tag("c", c3)}}}},
        {"a tag listed again keeps its last id, peeled by its name",
         line(c1, "heads/main") + line(object, "tags/v1") + line(c2, "tags/v1^{}") + line(c3, "tags/v2") +
             line(c4, "tags/v1"),
         {{c1, {branch("main", c1)}}, {c2, {tag("v1", c2)}}, {c3, {tag("v2", c3)}}}},
        {"a peeled line away from its tag",
         line(c1, "heads/main") + line(c1, "tags/t1") + line(c2, "tags/t2") + line(c3, "tags/t1^{}"),
         {{c1, {branch("main", c1)}}, {c3, {tag("t1", c3)}}, {c2, {tag("t2", c2)}}}},
        {"tags at one commit, then one out of order",
         line(c1, "heads/main") + line(c2, "tags/m") + line(c2, "tags/n") + line(c1, "tags/o") + line(c3, "tags/b"),
         {{c1, {branch("main", c1), tag("o", c1)}}, {c3, {tag("b", c3)}}, {c2, {tag("m", c2), tag("n", c2)}}}},
        {"a peeled line before its tag",
         line(c1, "heads/main") + line(c2, "tags/x^{}") + line(c3, "tags/x") + line(c4, "tags/y"),
         {{c1, {branch("main", c1)}}, {c2, {tag("x", c2)}}, {c4, {tag("y", c4)}}}},
    };
    const std::size_t pieceSizes[] = {0, 1, 7, 41, 64};
    for (const Case& c : cases) {
        // The whole text in one call gives the same answer as the pieces below.
        EXPECT_EQ(listed(RefReader::parseRefs(c.output)), c.expected) << c.name;
        for (std::size_t pieceSize : pieceSizes) {
            Scripted s;
            s.runner->respond("showRef", CommandResult(c.output, "", 0));
            s.runner->streamInPiecesOf(pieceSize);
            const RefsByCommit refs = s.reader.getRefs();
            EXPECT_EQ(listed(refs), c.expected) << c.name << ", pieces of " << pieceSize;
            // Lookup by id is checked besides the order, because an entry that was taken back and
            // placed again must also be found at its new position.
            for (const auto& [commit, refsAtCommit] : c.expected) {
                EXPECT_EQ(refs.find(commit).toGitRefs(), refsAtCommit) << c.name;
            }
            EXPECT_FALSE(refs.contains(object)) << c.name;
        }
    }
}

// The table of commits is rebuilt as it grows; a commit must be found, and
// must gather its refs, in the same entry before and after, and a copy taken
// on the way keeps what it had.
TEST(RefReaderTest, RefsByCommitFindsEveryCommitAcrossGrowth) {
    auto id = [](int i) {
        std::string text = std::to_string(i);
        return std::string(40 - text.size(), 'c') + text;
    };
    RefsByCommit refs;
    RefsByCommit early;
    for (int i = 0; i < 3000; ++i) {
        refs.append(GitRef("b" + std::to_string(i), id(i), RefType::localBranch));
        // Taken after commit 100 was added, so the copy holds commits 0 to 100, which makes 101.
        if (i == 100) early = refs;
    }
    // Second refs, after several rebuilds, go to the entries made first.
    for (int i = 0; i < 3000; i += 7) refs.append(GitRef("t" + std::to_string(i), id(i), RefType::tag));
    // size counts commits, not refs: the 429 tags went to commits that already had an entry and
    // added none.
    ASSERT_EQ(refs.size(), 3000u);
    for (int i = 0; i < 3000; ++i) {
        const auto found = refs.find(id(i));
        ASSERT_FALSE(found.empty()) << i;
        EXPECT_EQ(found.size(), i % 7 == 0 ? 2u : 1u) << i;
        // The branch was appended before the tag, so it stays in front, and the commits keep the
        // order in which they were first added.
        EXPECT_EQ(found.front().name, "b" + std::to_string(i));
        EXPECT_EQ(refs.commits()[static_cast<std::size_t>(i)], id(i));
    }
    EXPECT_FALSE(refs.contains(id(3000)));
    // A real id without its first character: 39 characters that match the end of a stored id must
    // not be taken for it.
    EXPECT_FALSE(refs.contains(id(1).substr(1)));
    EXPECT_FALSE(refs.contains(""));
    EXPECT_EQ(early.size(), 101u);
    // Commit 0 got its tag in refs after the copy was made. The copy still counts one ref, so the
    // two do not share entries that change.
    EXPECT_EQ(early.find(id(0)).size(), 1u);
    EXPECT_FALSE(early.contains(id(101)));
}

TEST(RefReaderTest, ParsesStashLines) {
    const std::string h = hex('c');
    // Joins the pieces with NUL bytes, the separator between hash, time and subject in a stash
    // line. The flag, rather than a test for empty text, decides on the separator, so an empty
    // first piece would still be followed by one.
    auto line = [](std::initializer_list<std::string> pieces) {
        std::string text;
        bool first = true;
        for (const auto& piece : pieces) {
            if (!first) text.push_back('\0');
            text += piece;
            first = false;
        }
        return text + "\n";
    };
    struct Case {
        const char* name;
        std::string output;
        std::vector<Stash> expected;
    };
    // The message is what follows the first colon, trimmed: "On main: a: b" gives "a: b", and a
    // subject without a colon gives an empty message but still a stash. Only the first three NULs
    // separate, so a later one stays in the message. A line with fewer than four pieces, no number
    // between the braces or a hash of the wrong form gives no stash.
    const Case cases[] = {
        {"work in progress", line({"stash@{0}", h, "1700000000", "WIP on main: 1a2b3c4 Fix login"}),
         {{h, 0, "1a2b3c4 Fix login", at(1700000000)}}},
        {"own message", line({"stash@{12}", h, "5", "On main: my note"}), {{h, 12, "my note", at(5)}}},
        {"colon in message", line({"stash@{1}", h, "5", "On main: a: b"}), {{h, 1, "a: b", at(5)}}},
        {"no colon", line({"stash@{1}", h, "5", "subject"}), {{h, 1, "", at(5)}}},
        {"fourth NUL stays in subject", line({"stash@{1}", h, "5", "On x: a", "b"}),
         {{h, 1, std::string("a\0b", 3), at(5)}}},
        {"sha-256", line({"stash@{2}", hex('d', 64), "5", "On x:\tm\t "}), {{hex('d', 64), 2, "m", at(5)}}},
        {"three pieces", line({"stash@{0}", h, "5"}), {}},
        {"no braces", line({"stash@0", h, "5", "On x: m"}), {}},
        {"empty index", line({"stash@{}", h, "5", "On x: m"}), {}},
        {"index not a number", line({"stash@{x}", h, "5", "On x: m"}), {}},
        {"brace order reversed", line({"stash}0{", h, "5", "On x: m"}), {}},
        {"39-digit hash", line({"stash@{0}", hex('c', 39), "5", "On x: m"}), {}},
        {"non-hex hash", line({"stash@{0}", hex('z'), "5", "On x: m"}), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(RefReader::parseStashes(c.output), c.expected) << c.name;

    // Bad lines are skipped and the good ones keep their order.
    auto mixed = RefReader::parseStashes(line({"stash@{0}", h, "1", "On a: first"}) + "\n" +
                                         line({"stash@{1}", h, "2"}) + line({"stash@{2}", hex('e'), "3", "On a: third"}));
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0].message, "first");
    EXPECT_EQ(mixed[1].index, 2);

    // An unreadable time becomes "now".
    for (const char* time : {"", "soon", "1e400", "nan"}) {
        // Read before parsing, so the date must lie between this moment and the clock reading
        // after it.
        auto before = std::chrono::system_clock::now();
        auto stashes = RefReader::parseStashes(line({"stash@{0}", h, time, "On a: m"}));
        ASSERT_EQ(stashes.size(), 1u) << time;
        EXPECT_GE(stashes[0].date, before) << time;
        EXPECT_LE(stashes[0].date, std::chrono::system_clock::now()) << time;
    }
}

// Real git from here on.

TEST(RefReaderGitTest, EmptyRepositoryHasNoRefsNoHeadNoStashes) {
    GitFixture fixture;
    auto runner = std::make_shared<SimpleGitRunner>(fixture.repo());
    auto cache = std::make_shared<ObjectCache>();
    RefReader reader(runner, cache);
    EXPECT_TRUE(reader.getRefs().empty());
    EXPECT_EQ(reader.getHEAD(), std::nullopt);
    // HEAD names its branch even before the first commit, so there is a branch while getHEAD has
    // no id.
    EXPECT_EQ(reader.getHEADBranch(), "main");
    EXPECT_TRUE(reader.getStashes().empty());
    EXPECT_FALSE(cache->contains(CacheKey::refs()));
    EXPECT_FALSE(cache->contains(CacheKey::head()));
    reader.getRefs();
    // The empty listing was not cached, so the second call asked git again and would see refs
    // created meanwhile.
    EXPECT_EQ(runner->runCount("showRef"), 2);
}

TEST(RefReaderGitTest, ReadsBranchesRemotesAndTagsOfARealRepository) {
    GitFixture fixture;
    const std::string first = fixture.commitFile("a.txt", "1\n", "first");
    fixture.gitOK({"tag", "-a", "release-1", "-m", "annotated"});
    fixture.gitOK({"tag", "release-10"});
    fixture.gitOK({"tag", "release-2"});
    const std::string second = fixture.commitFile("a.txt", "2\n", "second");
    fixture.addBareOrigin();
    fixture.gitOK({"push", "-q", "origin", "main"});
    // Creates origin/HEAD, a ref that show-ref lists but the result must leave out.
    fixture.gitOK({"remote", "set-head", "origin", "main"});
    fixture.gitOK({"branch", "feature/x", first});
    fixture.gitOK({"tag", "on-second"});
    // For an annotated tag rev-parse gives the id of the tag object, not of the commit. Cutting at
    // 40 characters drops the line feed.
    const std::string tagObject = [&] {
        std::string out = fixture.gitOK({"rev-parse", "release-1"});
        return out.substr(0, 40);
    }();
    // These two checks make sure the repository really holds the special refs; without them the
    // comparison below could pass without testing peeling or the remote's HEAD.
    ASSERT_NE(tagObject, first);
    ASSERT_TRUE(fixture.exists(".git/refs/remotes/origin/HEAD"));

    auto runner = std::make_shared<SimpleGitRunner>(fixture.repo());
    RefReader reader(runner, std::make_shared<ObjectCache>());
    // Git lists refs by name, so feature/x comes before main and the first commit before the
    // second. Tag names compare character by character, which puts release-10 before release-2.
    const Listing expected{
        {first,
         {{"feature/x", first, RefType::localBranch},
          {"release-1", first, RefType::tag},
          {"release-10", first, RefType::tag},
          {"release-2", first, RefType::tag}}},
        {second,
         {{"main", second, RefType::localBranch},
          {"origin/main", second, RefType::remoteBranch},
          {"on-second", second, RefType::tag}}},
    };
    EXPECT_EQ(listed(reader.getRefs()), expected);
    EXPECT_EQ(reader.getHEAD(), second);
    EXPECT_EQ(reader.getHEADBranch(), "main");

    // Served from the cache: git is not run again.
    EXPECT_EQ(listed(reader.getRefs()), expected);
    EXPECT_EQ(reader.getHEAD(), second);
    EXPECT_EQ(runner->runCount("showRef"), 1);
    EXPECT_EQ(runner->runCount("revParse"), 1);

    // The branch is read from git on each call, so this change is seen at once, with no cache key
    // removed.
    fixture.gitOK({"checkout", "-q", "--detach", first});
    EXPECT_EQ(reader.getHEADBranch(), std::nullopt);
}

TEST(RefReaderGitTest, ReadsTheStashList) {
    GitFixture fixture;
    const std::string base = fixture.commitFile("a.txt", "1\n", "Fix login");
    fixture.write("a.txt", "2\n");
    fixture.gitOK({"stash", "push", "-q"});
    fixture.write("a.txt", "3\n");
    fixture.gitOK({"stash", "push", "-q", "-m", "my note: with colon"});

    auto runner = std::make_shared<SimpleGitRunner>(fixture.repo());
    RefReader reader(runner, std::make_shared<ObjectCache>());
    auto stashes = reader.getStashes();
    ASSERT_EQ(stashes.size(), 2u);
    // Git lists the newest stash first: the one with its own message, made last, has index 0.
    EXPECT_EQ(stashes[0].index, 0);
    EXPECT_EQ(stashes[0].message, "my note: with colon");
    EXPECT_EQ(stashes[0].hash + "\n", fixture.gitOK({"rev-parse", "stash@{0}"}));
    EXPECT_EQ(stashes[1].index, 1);
    // Without a message git writes "WIP on main: ", the short id and the commit's subject; the
    // part before the colon is dropped.
    EXPECT_EQ(stashes[1].message, base.substr(0, 7) + " Fix login");
    auto now = std::chrono::system_clock::now();
    EXPECT_LT(now - stashes[1].date, std::chrono::minutes(5));
    // The stash ref itself is no branch or tag.
    EXPECT_EQ(reader.getRefs().size(), 1u);

    reader.getStashes();
    EXPECT_EQ(runner->runCount("stashList"), 1);
}

TEST(RefReaderGitTest, HandlesThousandsOfRefs) {
    GitFixture fixture;
    const std::string first = fixture.commitFile("a.txt", "1\n", "first");
    const std::string second = fixture.commitFile("a.txt", "2\n", "second");
    std::string updates;
    for (int i = 0; i < 2500; ++i) {
        updates += "create refs/heads/branch-" + std::to_string(i) + " " + first + "\n";
        updates += "create refs/tags/tag-" + std::to_string(i) + " " + (i % 2 ? first : second) + "\n";
    }
    // One git process creates all 5000 refs from its standard input, instead of one process for
    // each.
    fixture.gitOK({"update-ref", "--stdin"}, updates);

    // The runner the program uses, which keeps the listing where git wrote it.
    RefReader reader(std::make_shared<CommandRunner>(fixture.repo()), std::make_shared<ObjectCache>());
    RefsByCommit refs = reader.getRefs();
    // branch-0 sorts before main, so the first commit is met first.
    ASSERT_EQ(refs.commits(), (std::vector<std::string>{first, second}));
    const auto atFirst = refs.find(first).toGitRefs();
    ASSERT_EQ(atFirst.size(), 2500u + 1250u);
    EXPECT_EQ(atFirst.front().type, RefType::localBranch);
    // Indexes 0 to 2499 are branches, and the tags start at 2500. Odd tags are at the first
    // commit, so tag-1 leads; tag-10, tag-100 and tag-1000 sort next but are even and belong to
    // the second commit, which leaves tag-1001.
    EXPECT_EQ(atFirst[2499].type, RefType::localBranch);
    EXPECT_EQ(atFirst[2500], (GitRef{"tag-1", first, RefType::tag}));
    EXPECT_EQ(atFirst[2501].name, "tag-1001");  // plain string order
    const auto atSecond = refs.find(second).toGitRefs();
    ASSERT_EQ(atSecond.size(), 1u + 1250u);
    EXPECT_EQ(atSecond.front(), (GitRef{"main", second, RefType::localBranch}));

    // As the whole output parsed, also in a copy added to and after it.
    const std::string output = fixture.gitOK({"show-ref", "--dereference"});
    // Makes sure the listing is longer than 256 KiB, so that a long output is really being
    // compared.
    ASSERT_GT(output.size(), 256u << 10);
    RefsByCommit extended = refs;
    // The commit is already known, so only its entry grows and the number of commits stays the
    // same. The new branch goes last, behind the tags, since append does not sort; refs itself
    // must not change.
    extended.append(GitRef("late", second, RefType::localBranch));
    EXPECT_EQ(extended.find(second).toGitRefs().back().name, "late");
    EXPECT_EQ(listed(refs), listed(RefReader::parseRefs(output)));
    EXPECT_EQ(extended.size(), refs.size());
}

TEST(RefReaderTest, ConcurrentReadersAgreeAndFillTheCacheOnce) {
    Scripted s;
    s.runner->respond("showRef", CommandResult(hex('a') + " refs/heads/main\n" + hex('b') + " refs/tags/v1\n", "", 0));
    std::vector<std::thread> threads;
    // Sized before the threads start and never resized, so each thread can write to its own
    // element without a lock.
    std::vector<RefsByCommit> results(6);
    for (std::size_t t = 0; t < results.size(); ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) results[t] = s.reader.getRefs();
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, results.front());
    EXPECT_EQ(results.front().size(), 2u);
    // Racing misses may each run git, but never more than once per thread.
    EXPECT_GE(s.runner->runCount(), 1);
    // A thread that has finished one read finds the listing in the cache, so only its first read
    // can miss: six threads make at most six runs, not 300.
    EXPECT_LE(s.runner->runCount(), 6);
    // Threads that ran git at the same time stored under the same key, so one entry remains.
    EXPECT_EQ(s.cache->stats().currentSize, 1);
}

}  // namespace ref_reader_tests
