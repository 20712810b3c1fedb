/*
 * Checks how git range-diff output becomes a list of entries. A header line gives the kind of
 * change, the old and new commit and the subject; the lines under it, up to the next header, form
 * that entry's patch. Header forms and patch grouping are tested on fixed text, then a real branch
 * is rewritten so that all four kinds of change appear in one output.
 */
#include <kelvane/Models/RangeDiffEntry.h>

#include "Support/GitFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace range_diff_entry_tests {

using namespace kelvane;
using kelvane::testing::GitFixture;
using Change = RangeDiffEntry::Change;

namespace {

// Stands for the side of a header that git prints as dashes, where there is no commit.
std::optional<std::string> none() { return std::nullopt; }

}  // namespace

TEST(RangeDiffEntryTest, HeaderLines) {
    struct Case {
        std::string line;
        std::optional<RangeDiffEntry> expected;
    };
    // The marker between the two sides decides the change: "=" unchanged, "!" modified, "<"
    // removed, ">" added. One space after the second hash belongs to the header, so a second one
    // stays in the subject, and a line that ends at the hash is no header even though an empty
    // subject is allowed. A closing CR is dropped.
    const std::vector<Case> cases{
        {"1:  abc1234 = 1:  def5678 Fix the parser", RangeDiffEntry{Change::unchanged, "abc1234", "def5678", "Fix the parser", ""}},
        {"2:  abc1234 ! 2:  def5678 Changed", RangeDiffEntry{Change::modified, "abc1234", "def5678", "Changed", ""}},
        {"3:  abc1234 < -:  ------- Dropped", RangeDiffEntry{Change::removed, "abc1234", none(), "Dropped", ""}},
        {"-:  ------- > 3:  def5678 Added", RangeDiffEntry{Change::added, none(), "def5678", "Added", ""}},
        {" 9:  abc1234 = 10:  def5678 Right-aligned", RangeDiffEntry{Change::unchanged, "abc1234", "def5678", "Right-aligned", ""}},
        {"1:  abc1234 = 1:  def5678  two spaces", RangeDiffEntry{Change::unchanged, "abc1234", "def5678", " two spaces", ""}},
        {"1:  abc1234 = 1:  def5678 ", RangeDiffEntry{Change::unchanged, "abc1234", "def5678", "", ""}},
        {"1:  abc1234 = 1:  def5678 crlf\r", RangeDiffEntry{Change::unchanged, "abc1234", "def5678", "crlf", ""}},
        {"1:  ABC1234 = 1:  def5678 upper-case hash", std::nullopt},
        {"1:  abc1234 ? 1:  def5678 unknown marker", std::nullopt},
        {"1:  abc1234 = 1:  def5678", std::nullopt},
        {"x:  abc1234 = 1:  def5678 not a position", std::nullopt},
        {"1: abc1234 =1:  def5678 squeezed", std::nullopt},
    };
    for (const auto& c : cases) {
        auto entries = RangeDiffEntry::parse(c.line);
        if (c.expected) {
            ASSERT_EQ(entries.size(), 1u) << c.line;
            EXPECT_EQ(entries[0], *c.expected) << c.line;
        } else {
            EXPECT_TRUE(entries.empty()) << c.line;
        }
    }
}

TEST(RangeDiffEntryTest, PatchesBelongToTheHeaderAbove) {
    auto entries = RangeDiffEntry::parse(
        "noise before the first header\n"
        "1:  aaaaaaa ! 1:  bbbbbbb First\n"
        "\n"
        "    @@ file.txt\n"
        "    -old\n"
        "    +new   \n"
        "\n"
        "  2:  ccccccc = 2:  ddddddd Indented header starts a new entry\n"
        "3:  eeeeeee < -:  ------- Last\n"
        "    tail line");
    ASSERT_EQ(entries.size(), 3u);
    // Blank lines at both ends of a patch are removed, but the indentation of its first line and
    // the spaces after "+new" stay, since they are content.
    EXPECT_EQ(entries[0].patch, "    @@ file.txt\n    -old\n    +new   ");
    EXPECT_EQ(entries[1].subject, "Indented header starts a new entry");
    EXPECT_EQ(entries[1].patch, "");
    EXPECT_EQ(entries[2].patch, "    tail line");
    EXPECT_TRUE(RangeDiffEntry::parse("").empty());
}

TEST(RangeDiffEntryTest, RealGitRangeDiffAfterARewrite) {
    GitFixture repo;
    repo.commitFile("base.txt", "base\n", "base");
    std::string base = repo.head();
    repo.gitOK({"checkout", "-qb", "old"});
    repo.commitFile("a.txt", "a\n", "Keep me");
    std::string lines;
    // Thirty lines keep the later one-line change small against the whole patch, so git pairs the
    // two versions as modified instead of showing one removed and one added.
    for (int i = 0; i < 30; ++i) lines += "line " + std::to_string(i) + "\n";
    repo.commitFile("b.txt", lines, "Change me");
    repo.commitFile("c.txt", "c\n", "Drop me");
    // Nine fillers bring the branch to twelve commits, so positions reach two digits and git pads
    // the smaller ones with a space.
    for (int i = 0; i < 9; ++i) repo.commitFile("n" + std::to_string(i), std::to_string(i) + "\n", "Filler " + std::to_string(i));

    repo.gitOK({"checkout", "-qb", "new", base});
    // The old branch has twelve commits on top of base, so eleven steps back from its tip is the
    // first, "Keep me".
    repo.gitOK({"cherry-pick", "old~11"});
    // Same subject as on the old branch, but the file has one more line, which makes this the
    // modified pair.
    repo.commitFile("b.txt", lines + "B\n", "Change me");
    for (int i = 0; i < 9; ++i) repo.commitFile("n" + std::to_string(i), std::to_string(i) + "\n", "Filler " + std::to_string(i));
    repo.commitFile("d.txt", "d\n", "Add me");

    std::string withPatches = repo.gitOK({"range-diff", "--no-color", base, "old", "new"});
    auto entries = RangeDiffEntry::parse(withPatches);
    // Eleven pairs (Keep me, Change me and nine fillers) plus one dropped and one added commit.
    ASSERT_EQ(entries.size(), 13u) << withPatches;
    auto find = [&](const std::string& subject) -> const RangeDiffEntry& {
        for (const auto& e : entries) {
            if (e.subject == subject) return e;
        }
        ADD_FAILURE() << "no entry " << subject << " in\n" << withPatches;
        // A reference has to be returned even after the failure is recorded; the size check above
        // guarantees a first entry.
        return entries.front();
    };
    EXPECT_EQ(find("Keep me").change, Change::unchanged);
    EXPECT_EQ(find("Change me").change, Change::modified);
    EXPECT_NE(find("Change me").patch.find("+B"), std::string::npos) << find("Change me").patch;
    EXPECT_EQ(find("Drop me").change, Change::removed);
    EXPECT_FALSE(find("Drop me").newCommit.has_value());
    EXPECT_EQ(find("Add me").change, Change::added);
    EXPECT_FALSE(find("Add me").oldCommit.has_value());
    EXPECT_EQ(find("Filler 8").change, Change::unchanged);
    for (const auto& e : entries) {
        if (e.oldCommit) {
            // Git shortens hashes to seven characters by default in a repository this small.
            EXPECT_EQ(e.oldCommit->size(), 7u);
        }
        EXPECT_TRUE(e.patch.empty() || e.change == Change::modified) << e.subject << ":\n" << e.patch;
    }

    // Without patches the same thirteen headers must come back with nothing attached to them.
    auto withoutPatches = RangeDiffEntry::parse(repo.gitOK({"range-diff", "--no-color", "--no-patch", base, "old", "new"}));
    ASSERT_EQ(withoutPatches.size(), 13u);
    for (const auto& e : withoutPatches) EXPECT_EQ(e.patch, "") << e.subject;
}

}  // namespace range_diff_entry_tests
