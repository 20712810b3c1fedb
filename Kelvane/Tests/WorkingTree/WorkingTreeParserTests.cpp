/*
 * Checks the parser of git's status and name-status texts, first on hand-written outputs and then
 * on what git itself prints for renames, copies, conflicts, commits and stashes. `lines` flattens
 * a result to one text per file, so a single comparison covers paths, change types and file order.
 * One const parser serves all the tests.
 */
#include <kelvane/WorkingTree/WorkingTreeParser.h>

#include "Support/GitFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace working_tree_parser_tests {

using namespace kelvane;
using kelvane::testing::GitFixture;

namespace {

using namespace std::string_literals;

std::string show(const std::optional<GitChangeType>& change) { return change ? describe(*change) : "none"; }

// "path: staged / unstaged" per file, in order.
std::vector<std::string> lines(const WorkingTreeStatus& status) {
    std::vector<std::string> out;
    for (const auto& [path, file] : status.files()) {
        out.push_back(path + ": " + show(file.staged()) + " / " + show(file.unstaged()));
    }
    return out;
}

// A committed file has a single change, with no staged and unstaged side.
std::vector<std::string> lines(const CommittedFiles& files) {
    std::vector<std::string> out;
    for (const auto& [path, file] : files) out.push_back(path + ": " + describe(file.changeType));
    return out;
}

const WorkingTreeParser parser;

}  // namespace

// A record is the staged letter, the unstaged letter, a space and a path ended by NUL; a rename or
// copy is followed by its old path as a further field. So "R  b.txt\0a.txt\0" is b.txt renamed
// from a.txt, and a missing old path leaves the origin empty but keeps the file. Copies are
// reported as renames, and "ab", which has no path, is skipped. A repeated path keeps its first
// place and takes its last status.
TEST(WorkingTreeParserTest, StatusEntries) {
    struct Case {
        std::string output;
        std::vector<std::string> expected;
    };
    // The `s` suffix matters wherever a NUL lies inside the text: a plain literal would become a
    // string that ends at the first NUL.
    const std::vector<Case> cases{
        {"", {}},
        {" M a\0"s, {"a: none / modified"}},
        {"M  a\0"s, {"a: modified / none"}},
        {"AM a\0"s, {"a: added / modified"}},
        {"?? dir/new.txt\0"s, {"dir/new.txt: none / untracked"}},
        {"D  a\0"s, {"a: deleted / none"}},
        {"MM z\0"s, {"z: modified / modified"}},
        {"R  b.txt\0a.txt\0"s, {"b.txt: renamed(from: a.txt) / none"}},
        {" R b.txt\0a.txt\0"s, {"b.txt: none / renamed(from: a.txt)"}},
        {"C  copy\0orig\0 M x\0"s, {"copy: renamed(from: orig) / none", "x: none / modified"}},
        {"R  b.txt"s, {"b.txt: renamed(from: ) / none"}},
        // A file that became a link, or the reverse, staged or not.
        {" T a\0T  b\0TM c\0"s, {"a: none / modified", "b: modified / none", "c: modified / modified"}},
        {"ab\0 M ok\0"s, {"ok: none / modified"}},
        {" M with space \t\n.txt\0"s, {"with space \t\n.txt: none / modified"}},
        {" M a\0M  b\0MM a\0"s, {"a: modified / modified", "b: modified / none"}},
    };
    for (const auto& c : cases) EXPECT_EQ(lines(parser.parseStatusOutput(c.output)), c.expected) << c.output;
}

// Seven letter pairs stand for unmerged paths. They must be recognised as pairs: read letter by
// letter, "AA" would be added on both sides and "DD" deleted on both. The clean file shows that
// the marking does not spread to its neighbours.
TEST(WorkingTreeParserTest, ConflictPairsAreConflictedOnBothSides) {
    auto status = parser.parseStatusOutput("AA a\0DD d\0AU au\0UA ua\0DU du\0UD ud\0UU uu\0M  clean\0"s);
    for (const char* path : {"a", "d", "au", "ua", "du", "ud", "uu"}) {
        // `find` gives a pointer, so the assertion has to stop the test before a missing file is
        // dereferenced.
        const auto* file = status.files().find(path);
        ASSERT_NE(file, nullptr) << path;
        EXPECT_EQ(file->staged(), GitChangeType::conflicted()) << path;
        EXPECT_EQ(file->unstaged(), GitChangeType::conflicted()) << path;
        EXPECT_EQ(status.conflictedFiles().count(path), 1u) << path;
    }
    EXPECT_EQ(status.conflictedFiles().size(), 7u);
    EXPECT_TRUE(status.files().find("clean")->isStaged());
    EXPECT_FALSE(status.files().find("clean")->isUnstaged());
}

// Every field ends in NUL here: a status, then one path, or the old and the new path for R and C,
// whose similarity score is not reported. A record cut short at the end adds nothing, so
// "A\0x\0R100\0old" yields x alone, unlike a status rename without its old path.
TEST(WorkingTreeParserTest, NameStatusNullDelimited) {
    struct Case {
        std::string output;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"", {}},
        {"R100\0old.txt\0new.txt\0"s, {"new.txt: renamed(from: old.txt)"}},
        {"C075\0a\0b\0"s, {"b: renamed(from: a)"}},
        {"M\0a\0M\0b\0D\0a\0"s, {"a: deleted", "b: modified"}},
        {"A\0x\0M"s, {"x: added"}},
        {"A\0x\0R100\0old"s, {"x: added"}},
        {"T\0x\0"s, {"x: modified"}},
        {"U\0c\0"s, {"c: conflicted"}},
    };
    for (const auto& c : cases) EXPECT_EQ(lines(parser.parseFilesNullDelimited(c.output)), c.expected) << c.output;
}

// Each line stands by itself, so a bad one costs only itself: a rename lacking its new name, a
// line without a tab and an empty line are skipped, and the lines around them are still read. An
// unknown letter such as X counts as modified, and the last line needs no newline.
TEST(WorkingTreeParserTest, NameStatusNewlineDelimited) {
    struct Case {
        std::string output;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"", {}},
        {"R087\told\tnew\n", {"new: renamed(from: old)"}},
        {"R087\told\n", {}},
        {"A\tnew.txt\n", {"new.txt: added"}},
        {"no tab here\nM\tkept\n", {"kept: modified"}},
        {"X\tz\n\nD\tgone", {"z: modified", "gone: deleted"}},
    };
    for (const auto& c : cases) EXPECT_EQ(lines(parser.parseFilesNewlineDelimited(c.output)), c.expected) << c.output;
}

// Outputs of git itself, run with the engine's arguments.

TEST(WorkingTreeParserTest, RealGitStatusWithRenamesCopiesAndOddPaths) {
    GitFixture repo;
    repo.commitFile("keep.txt", "keep\n", "base");
    repo.write("moved from.txt", "a body long enough for rename detection to be sure\n");
    repo.write("edited.txt", "one\n");
    repo.gitOK({"add", "."});
    repo.gitOK({"commit", "-qm", "more"});
    repo.gitOK({"mv", "moved from.txt", "moved to \xc3\xa9\t.txt"});
    // Staging "two" and then writing "three" makes the index differ from both HEAD and the work
    // tree, hence modified on both sides.
    repo.write("edited.txt", "two\n");
    repo.gitOK({"add", "edited.txt"});
    repo.write("edited.txt", "three\n");
    repo.write("dir/untracked\nname", "u\n");
    // With -z git prints paths raw instead of quoting them, so the tab, the accented letter and
    // the newline must come through unchanged. -uall names the file inside the untracked folder,
    // where git would otherwise print just "dir/".
    std::string output = repo.gitOK({"status", "--porcelain=v1", "-z", "-uall", "--find-renames", "--ignore-submodules=dirty"});
    // The untracked file comes last although "dir" sorts before "edited.txt": git lists tracked
    // changes first, and the parser keeps that order.
    EXPECT_EQ(lines(parser.parseStatusOutput(output)),
              (std::vector<std::string>{"edited.txt: modified / modified",
                                        "moved to \xc3\xa9\t.txt: renamed(from: moved from.txt) / none",
                                        "dir/untracked\nname: none / untracked"}));
}

// The two branches are set up for three kinds of conflict: both.txt is modified on each (UU),
// added.txt is added on each (AA), and gone.txt is changed on main but deleted on side (UD).
TEST(WorkingTreeParserTest, RealGitMergeConflicts) {
    GitFixture repo;
    repo.commitFile("both.txt", "base\n", "base");
    repo.commitFile("gone.txt", "base\n", "more");
    repo.gitOK({"checkout", "-qb", "side"});
    repo.write("both.txt", "side\n");
    repo.write("added.txt", "side\n");
    repo.gitOK({"rm", "-q", "gone.txt"});
    repo.gitOK({"add", "."});
    repo.gitOK({"commit", "-qm", "side"});
    repo.gitOK({"checkout", "-q", "main"});
    repo.write("both.txt", "main\n");
    repo.write("added.txt", "main\n");
    repo.write("gone.txt", "changed on main\n");
    repo.gitOK({"add", "."});
    repo.gitOK({"commit", "-qm", "main"});
    // The merge has to fail, or the index would hold no unmerged entries to read.
    EXPECT_NE(repo.git({"merge", "side"}).exitCode, 0);
    auto status = parser.parseStatusOutput(
        repo.gitOK({"status", "--porcelain=v1", "-z", "-uall", "--find-renames", "--ignore-submodules=dirty"}));
    EXPECT_EQ(lines(status), (std::vector<std::string>{"added.txt: conflicted / conflicted",
                                                       "both.txt: conflicted / conflicted",
                                                       "gone.txt: conflicted / conflicted"}));
    EXPECT_EQ(status.conflictedFiles().size(), 3u);
}

TEST(WorkingTreeParserTest, RealGitCommitAndStashNameStatus) {
    GitFixture repo;
    repo.commitFile("old name.txt", "content that is long enough to be detected as a rename\n", "base");
    repo.commitFile("gone.txt", "bye\n", "more");
    repo.gitOK({"mv", "old name.txt", "new\tname.txt"});
    repo.gitOK({"rm", "-q", "gone.txt"});
    repo.write("fresh.txt", "fresh\n");
    repo.gitOK({"add", "."});
    repo.gitOK({"commit", "-qm", "change"});
    // An empty --pretty drops the commit header, which would otherwise be mixed in with the
    // fields. -M turns the moved file into one rename record instead of a deletion and an
    // addition.
    auto committed = parser.parseFilesNullDelimited(
        repo.gitOK({"show", "-z", "-M", "-m", "--name-status", "--pretty=", "HEAD"}));
    EXPECT_EQ(lines(committed), (std::vector<std::string>{"fresh.txt: added", "gone.txt: deleted",
                                                          "new\tname.txt: renamed(from: old name.txt)"}));

    repo.write("fresh.txt", "changed\n");
    repo.write("loose.txt", "untracked\n");
    // The option is needed twice: here it puts loose.txt into the stash, and in `stash show` it
    // makes git list that file, which appears as added.
    repo.gitOK({"stash", "push", "-q", "--include-untracked"});
    auto stashed = parser.parseFilesNewlineDelimited(
        repo.gitOK({"stash", "show", "--include-untracked", "--name-status", "--find-renames", "stash@{0}"}));
    EXPECT_EQ(lines(stashed), (std::vector<std::string>{"fresh.txt: modified", "loose.txt: added"}));
}

TEST(WorkingTreeParserTest, RealGitCopiesInStatusAndNameStatus) {
    GitFixture repo;
    std::string body;
    for (int i = 0; i < 50; ++i) body += std::to_string(i) + "\n";
    repo.commitFile("orig.txt", body, "base");
    repo.write("copy.txt", body);
    // With plain -C git takes only files changed in the same diff as sources of a copy, so
    // orig.txt has to change as well. copy.txt still equals its former content.
    repo.write("orig.txt", body + "more\n");
    repo.gitOK({"add", "."});
    // By default status looks for renames but not copies, and copy.txt would appear as added; the
    // setting turns copy detection on for this one call.
    auto status = parser.parseStatusOutput(repo.gitOK(
        {"-c", "status.renames=copies", "status", "--porcelain=v1", "-z", "-uall", "--find-renames", "--ignore-submodules=dirty"}));
    EXPECT_EQ(lines(status), (std::vector<std::string>{"copy.txt: renamed(from: orig.txt) / none", "orig.txt: modified / none"}));

    repo.gitOK({"commit", "-qm", "copy"});
    auto files = parser.parseFilesNullDelimited(repo.gitOK({"show", "-z", "-C", "-m", "--name-status", "--pretty=", "HEAD"}));
    EXPECT_EQ(lines(files), (std::vector<std::string>{"copy.txt: renamed(from: orig.txt)", "orig.txt: modified"}));
}

}  // namespace working_tree_parser_tests
