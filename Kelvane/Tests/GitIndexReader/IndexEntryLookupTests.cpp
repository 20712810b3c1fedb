#include <kelvane/GitIndexReader/IndexEntryLookup.h>

#include "Support/GitFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace index_entry_lookup_tests {

using namespace kelvane;
using kelvane::testing::GitFixture;

namespace {

std::string hexOf(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Every index version git writes, with the neighbours that version 4 folds
// into each name and a name too long for the entry's length field.
TEST(IndexEntryLookupTest, FindsExactlyThePathsEntryInEveryIndexVersion) {
    const std::string longName = std::string(200, 'd') + "/" + std::string(4000, 'e') + ".txt";
    for (int version : {2, 3, 4}) {
        SCOPED_TRACE("version " + std::to_string(version));
        GitFixture fixture;
        fixture.write("a/b.txt", "one\n");
        fixture.write("a/bc.txt", "two\n");
        fixture.write("a.txt", "three\n");
        fixture.gitOK({"add", "."});
        const std::string blob = fixture.gitOK({"hash-object", "-w", "--stdin"}, "long\n").substr(0, 40);
        fixture.gitOK({"update-index", "--add", "--cacheinfo", "100644," + blob + "," + longName});
        // An intent-to-add entry carries the extended flags of version 3.
        fixture.write("later.txt", "four\n");
        fixture.gitOK({"add", "--intent-to-add", "later.txt"});
        fixture.gitOK({"update-index", "--index-version", std::to_string(version)});
        const auto index = fixture.repo() / ".git" / "index";

        for (const std::string& path : std::vector<std::string>{"a/b.txt", "a/bc.txt", "a.txt", "later.txt", longName}) {
            SCOPED_TRACE(path.substr(0, 40));
            auto entries = IndexEntryLookup::entriesOf(index, path);
            ASSERT_TRUE(entries);
            const std::string id = fixture.gitOK({"ls-files", "-s", "--", path}).substr(7, 40);
            EXPECT_NE(hexOf(*entries).find(id), std::string::npos);
        }
        EXPECT_EQ(IndexEntryLookup::entriesOf(index, "a"), "");
        EXPECT_EQ(IndexEntryLookup::entriesOf(index, "a/b"), "");
        EXPECT_EQ(IndexEntryLookup::entriesOf(index, "missing.txt"), "");

        // New content under the path, and only under it, changes the answer.
        const auto before = IndexEntryLookup::entriesOf(index, "a/b.txt");
        const auto neighbour = IndexEntryLookup::entriesOf(index, "a/bc.txt");
        fixture.write("a/b.txt", "one!\n");
        fixture.gitOK({"add", "a/b.txt"});
        EXPECT_NE(IndexEntryLookup::entriesOf(index, "a/b.txt"), before);
        EXPECT_EQ(IndexEntryLookup::entriesOf(index, "a/bc.txt"), neighbour);
    }
}

TEST(IndexEntryLookupTest, AConflictHoldsEveryStageAndASha256IndexReadsToo) {
    GitFixture fixture;
    fixture.commitFile("c.txt", "base\n", "base");
    fixture.gitOK({"checkout", "-q", "-b", "other"});
    fixture.commitFile("c.txt", "other\n", "other");
    fixture.gitOK({"checkout", "-q", "-"});
    fixture.commitFile("c.txt", "mine\n", "mine");
    fixture.git({"merge", "-q", "other"});
    auto conflicted = IndexEntryLookup::entriesOf(fixture.repo() / ".git" / "index", "c.txt");
    ASSERT_TRUE(conflicted);
    for (const auto& line : {fixture.gitOK({"rev-parse", ":1:c.txt"}), fixture.gitOK({"rev-parse", ":2:c.txt"}),
                             fixture.gitOK({"rev-parse", ":3:c.txt"})}) {
        EXPECT_NE(hexOf(*conflicted).find(line.substr(0, 40)), std::string::npos);
    }

    GitFixture wide(false);
    if (wide.gitIn(wide.root(), {"init", "-q", "--object-format=sha256", wide.repo().string()}).exitCode != 0) {
        GTEST_SKIP() << "this git makes no SHA-256 repositories";
    }
    wide.write("w.txt", "wide\n");
    wide.gitOK({"add", "w.txt"});
    wide.write("x.txt", "next\n");
    wide.gitOK({"add", "x.txt"});
    auto entries = IndexEntryLookup::entriesOf(wide.repo() / ".git" / "index", "w.txt");
    ASSERT_TRUE(entries);
    EXPECT_NE(hexOf(*entries).find(wide.gitOK({"rev-parse", ":w.txt"}).substr(0, 64)), std::string::npos);
}

// A split index keeps entries in another file and a damaged one cannot be
// trusted: no answer, so the caller asks git.
TEST(IndexEntryLookupTest, FormsItDoesNotFollowGiveNoAnswer) {
    GitFixture fixture;
    fixture.commitFile("a.txt", "a\n", "base");
    const auto index = fixture.repo() / ".git" / "index";
    const std::string whole = fileBytes(index);
    ASSERT_TRUE(IndexEntryLookup::entriesIn(whole, "a.txt"));
    EXPECT_FALSE(IndexEntryLookup::entriesIn(whole.substr(0, whole.size() - 1), "a.txt"));
    EXPECT_FALSE(IndexEntryLookup::entriesIn(whole.substr(0, 30), "a.txt"));
    EXPECT_FALSE(IndexEntryLookup::entriesIn("DIRC", "a.txt"));
    EXPECT_FALSE(IndexEntryLookup::entriesOf(fixture.repo() / ".git" / "no-index", "a.txt"));

    fixture.gitOK({"update-index", "--split-index"});
    EXPECT_FALSE(IndexEntryLookup::entriesOf(index, "a.txt"));
}

// What tells a terminal's staging from a status run that refreshed only the
// file statistics: every change of path, mode, object or stage shows, a
// rewrite of the same entries does not.
TEST(IndexEntryLookupTest, AllEntriesChangeWithStagingButNotWithARefreshOfStatistics) {
    GitFixture fixture;
    fixture.commitFile("a.txt", "a\n", "base");
    fixture.commitFile("b.txt", "b\n", "more");
    const auto index = fixture.repo() / ".git" / "index";
    EXPECT_EQ(IndexEntryLookup::allEntriesOf(fixture.repo() / ".git" / "no-index"), "");

    const auto before = IndexEntryLookup::allEntriesOf(index);
    ASSERT_TRUE(before);
    EXPECT_NE(before->find("a.txt"), std::string::npos);
    // Same bytes, new times: status rewrites the index with fresh statistics.
    const std::string oldIndex = fileBytes(index);
    std::filesystem::last_write_time(fixture.repo() / "a.txt",
                                     std::filesystem::last_write_time(fixture.repo() / "a.txt") + std::chrono::hours(1));
    fixture.gitOK({"update-index", "--refresh"});
    fixture.gitOK({"status", "--porcelain"});
    ASSERT_NE(fileBytes(index), oldIndex);
    EXPECT_EQ(IndexEntryLookup::allEntriesOf(index), before);

    using Step = std::vector<std::string>;
    const struct {
        const char* name;
        std::vector<Step> steps;
    } changes[] = {
        {"new content staged", {{"add", "a.txt"}}},
        {"mode", {{"update-index", "--chmod=+x", "b.txt"}}},
        {"renamed", {{"mv", "b.txt", "c.txt"}}},
        {"removed", {{"update-index", "--force-remove", "c.txt"}}},
    };
    fixture.write("a.txt", "a changed\n");
    auto last = IndexEntryLookup::allEntriesOf(index);
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        for (const auto& step : change.steps) fixture.gitOK(step);
        const auto now = IndexEntryLookup::allEntriesOf(index);
        ASSERT_TRUE(now);
        EXPECT_NE(now, last);
        last = now;
    }

    // A conflict: the same path at stages 1 to 3 in place of stage 0.
    GitFixture merging;
    merging.commitFile("c.txt", "base\n", "base");
    merging.gitOK({"checkout", "-q", "-b", "other"});
    merging.commitFile("c.txt", "other\n", "other");
    merging.gitOK({"checkout", "-q", "-"});
    merging.commitFile("c.txt", "mine\n", "mine");
    const auto clean = IndexEntryLookup::allEntriesOf(merging.repo() / ".git" / "index");
    merging.git({"merge", "-q", "other"});
    const auto conflicted = IndexEntryLookup::allEntriesOf(merging.repo() / ".git" / "index");
    ASSERT_TRUE(clean && conflicted);
    EXPECT_NE(conflicted, clean);

    fixture.gitOK({"update-index", "--split-index"});
    EXPECT_FALSE(IndexEntryLookup::allEntriesOf(index));
}

}  // namespace index_entry_lookup_tests
