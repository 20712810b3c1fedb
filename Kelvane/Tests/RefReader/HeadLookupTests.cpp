#include "RefReader/HeadLookup.h"

#include "Support/GitFixture.h"

#include <gtest/gtest.h>

#include <string>

// Named apart so that the unity build can join it with other tests.
namespace head_lookup_tests {

using namespace kelvane;
using kelvane::testing::GitFixture;

TEST(HeadLookupTest, ResolvesHeadAsGitDoes) {
    GitFixture fixture;
    const auto gitDirectory = fixture.repo() / ".git";
    std::string branch = fixture.gitOK({"symbolic-ref", "HEAD"});
    branch.pop_back();
    EXPECT_EQ(HeadLookup::resolvedHead(gitDirectory), "unborn " + branch);

    fixture.commitFile("a.txt", "a\n", "first");
    EXPECT_EQ(HeadLookup::resolvedHead(gitDirectory), fixture.head());

    // Packed, with other refs around it.
    fixture.gitOK({"branch", "side"});
    fixture.gitOK({"tag", "-a", "-m", "t", "v1"});
    fixture.gitOK({"pack-refs", "--all"});
    ASSERT_FALSE(std::filesystem::exists(gitDirectory / branch));
    EXPECT_EQ(HeadLookup::resolvedHead(gitDirectory), fixture.head());

    fixture.commitFile("a.txt", "b\n", "second");
    fixture.gitOK({"checkout", "-q", "--detach", "HEAD~1"});
    EXPECT_EQ(HeadLookup::resolvedHead(gitDirectory), fixture.head());

    // A linked work tree keeps its refs in the shared folder: no answer.
    fixture.gitOK({"worktree", "add", "-q", (fixture.root() / "linked").string(), "side"});
    const std::string linked = fixture.gitIn(fixture.root() / "linked", {"rev-parse", "--absolute-git-dir"}).out;
    EXPECT_FALSE(HeadLookup::resolvedHead(linked.substr(0, linked.size() - 1)));
}

}  // namespace head_lookup_tests
