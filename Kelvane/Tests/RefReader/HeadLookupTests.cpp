/*
 * Checks that HeadLookup::resolvedHead follows a git directory's HEAD to a commit id, gives
 * "unborn " and the ref's name when it finds no id, or gives no answer. The first test takes one
 * real repository through several states, each step building on the last, and measures against
 * git's own output. The second writes HEAD and packed-refs by hand, so that malformed lines can be
 * tried too.
 */
#include <kelvane/RefReader/HeadLookup.h>

#include "Support/GitFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace head_lookup_tests {

using namespace kelvane;
using kelvane::testing::GitFixture;

TEST(HeadLookupTest, ResolvesHeadAsGitDoes) {
    GitFixture fixture;
    const auto gitDirectory = fixture.repo() / ".git";
    std::string branch = fixture.gitOK({"symbolic-ref", "HEAD"});
    // Git ends its output with a line feed; without it the name serves both in the expected text
    // and as a path below the git directory.
    branch.pop_back();
    EXPECT_EQ(HeadLookup::resolvedHead(gitDirectory), "unborn " + branch);

    fixture.commitFile("a.txt", "a\n", "first");
    EXPECT_EQ(HeadLookup::resolvedHead(gitDirectory), fixture.head());

    // Packed, with other refs around it.
    fixture.gitOK({"branch", "side"});
    fixture.gitOK({"tag", "-a", "-m", "t", "v1"});
    fixture.gitOK({"pack-refs", "--all"});
    // With the loose file gone, the next lookup can find the id only in packed-refs.
    ASSERT_FALSE(std::filesystem::exists(gitDirectory / branch));
    EXPECT_EQ(HeadLookup::resolvedHead(gitDirectory), fixture.head());

    fixture.commitFile("a.txt", "b\n", "second");
    // HEAD now holds the first commit's id itself, while the branch stands at the second;
    // following the branch would give the wrong id.
    fixture.gitOK({"checkout", "-q", "--detach", "HEAD~1"});
    EXPECT_EQ(HeadLookup::resolvedHead(gitDirectory), fixture.head());

    // A linked work tree keeps its refs in the shared folder: no answer.
    fixture.gitOK({"worktree", "add", "-q", (fixture.root() / "linked").string(), "side"});
    const std::string linked = fixture.gitIn(fixture.root() / "linked", {"rev-parse", "--absolute-git-dir"}).out;
    EXPECT_FALSE(HeadLookup::resolvedHead(linked.substr(0, linked.size() - 1)));
}

// Only a whole line "<id> <ref>" names the branch: not a longer ref that ends
// or starts the same, a peeled or damaged line, or a line ending in CR.
TEST(HeadLookupTest, FindsTheBranchInPackedRefsByItsWholeLine) {
    const std::string a(40, 'a'), b(40, 'b'), c(64, 'c');
    struct Case {
        const char* name;
        std::string packed;
        std::string expected;
    };
    // A 64-character id is also whole: in the third case its line precedes the one with a, so c is
    // the answer.
    const Case cases[] = {
        {"last line without a line feed", "# pack-refs with: peeled fully-peeled sorted \n" + a + " refs/heads/main", a},
        {"longer names around it",
         b + " refs/heads/main2\n" + b + " refs/heads/x/refs/heads/main\n" + a + " refs/heads/main\n", a},
        {"peeled and damaged lines first",
         "^" + b + " refs/heads/main\n#" + b + " refs/heads/main\n" + b + "  refs/heads/main\n" + c +
             " refs/heads/main\n" + a + " refs/heads/main\n",
         c},
        {"carriage return", a + " refs/heads/main\r\n", "unborn refs/heads/main"},
        {"short id", "abc refs/heads/main\n", "unborn refs/heads/main"},
        {"empty file", "", "unborn refs/heads/main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GitFixture fixture(false);
        const auto gitDirectory = fixture.root() / "git";
        std::filesystem::create_directories(gitDirectory / "refs" / "heads");
        // Binary mode keeps line feeds and carriage returns exactly as given on every platform.
        const auto write = [](const std::filesystem::path& file, const std::string& text) {
            std::ofstream(file, std::ios::binary) << text;
        };
        write(gitDirectory / "HEAD", "ref: refs/heads/main\n");
        write(gitDirectory / "packed-refs", c.packed);
        EXPECT_EQ(HeadLookup::resolvedHead(gitDirectory), c.expected);
    }
}

}  // namespace head_lookup_tests
