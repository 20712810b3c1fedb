/*
 * Checks how the upstream and ahead/behind state of local branches is read from git's text output.
 * A for-each-ref listing goes through BranchSyncState::parse, which returns a map keyed by the
 * short branch name, and its fourth field has the same form as the texts given to parseTrack.
 * Upstream and AheadBehind also parse the short outputs of rev-parse and rev-list. Hand-written
 * texts pin the edge cases first, then a real repository confirms that git prints what the parsers
 * expect.
 */
#include <kelvane/Models/BranchSyncState.h>

#include "Support/GitFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace branch_sync_state_tests {

using namespace kelvane;
using kelvane::testing::GitFixture;
using namespace std::string_literals;

TEST(BranchSyncStateTest, TrackingListingLines) {
    // The s suffix keeps the whole literal: without it the text would be read as a C string and
    // end at the first NUL, after "refs/heads/main".
    auto states = BranchSyncState::parse(
        "refs/heads/main\0origin\0refs/remotes/origin/main\0[ahead 1, behind 2]\n"
        "refs/heads/synced\0origin\0refs/remotes/origin/synced\0\n"
        "refs/heads/feature/x\0upstream\0refs/remotes/upstream/feature/x\0[ahead 3]\n"
        "refs/heads/gone\0origin\0refs/remotes/origin/gone\0[gone]\n"
        "refs/heads/local\0.\0refs/heads/main\0\n"
        "refs/heads/none\0\0\0\n"
        "refs/heads/odd\0origin\0refs/remotes/other/odd\0\n"
        "refs/heads/empty\0origin\0refs/remotes/origin/\0\n"
        "refs/tags/v1\0origin\0refs/remotes/origin/v1\0\n"
        "refs/heads/short\0origin\0refs/remotes/origin/short\n"
        "\n"
        "refs/heads/nul\0in\0refs/remotes/in/nul\0[behind 4]\0tail\n"s);
    // Kept are main, synced, feature/x and nul. The others drop out: a gone upstream, the remote
    // ".", empty fields, a ref under another remote, a ref with no branch after the remote, a tag,
    // a line with three fields and a blank line.
    EXPECT_EQ(states.size(), 4u);
    EXPECT_EQ(states.at("main"), (BranchSyncState{{"origin", "main"}, {1, 2}}));
    EXPECT_EQ(states.at("synced"), (BranchSyncState{{"origin", "synced"}, {0, 0}}));
    EXPECT_EQ(states.at("feature/x"), (BranchSyncState{{"upstream", "feature/x"}, {3, 0}}));
    // After the third NUL the rest of the line is the track text, which then reads as nothing.
    EXPECT_EQ(states.at("nul").aheadBehind, (AheadBehind{0, 0}));
    EXPECT_TRUE(BranchSyncState::parse("").empty());

    // A later line for the same branch wins.
    auto twice = BranchSyncState::parse(
        "refs/heads/a\0o\0refs/remotes/o/a\0[ahead 1]\nrefs/heads/a\0o\0refs/remotes/o/b\0\n"s);
    EXPECT_EQ(twice.at("a"), (BranchSyncState{{"o", "b"}, {0, 0}}));
}

TEST(BranchSyncStateTest, TrackTexts) {
    struct Case {
        std::string track;
        AheadBehind expected;
    };
    // A part that isn't exactly a lower-case word and a number counts as zero, extra spaces are
    // tolerated, and a repeated word takes its last number, so "[ahead 1, ahead 5]" gives 5.
    const std::vector<Case> cases{
        {"", {0, 0}},           {"[ahead 3]", {3, 0}},          {"[behind 4]", {0, 4}},
        {"[ahead x]", {0, 0}},  {"[ahead 2, behind 3]", {2, 3}}, {"[ahead 1, ahead 5]", {5, 0}},
        {"[Ahead 1]", {0, 0}},  {"[ahead 1 more]", {0, 0}},     {"  [ behind  7 ]  ", {0, 7}},
    };
    for (const auto& c : cases) EXPECT_EQ(BranchSyncState::parseTrack(c.track), c.expected) << c.track;
}

TEST(BranchSyncStateTest, UpstreamNamesAndCounts) {
    // The split is at the first slash, since branch names may hold slashes themselves; both sides
    // must have text.
    EXPECT_EQ(Upstream::parseAbbreviatedName("origin/feature/x\n"), (Upstream{"origin", "feature/x"}));
    for (const char* none : {"", "\n", "origin", "origin/", "/main"}) {
        EXPECT_FALSE(Upstream::parseAbbreviatedName(none).has_value()) << none;
    }
    EXPECT_EQ((Upstream{"origin", "a/b"}).refName(), "origin/a/b");

    EXPECT_EQ(AheadBehind::parseLeftRightCount("3\t5\n"), (AheadBehind{3, 5}));
    EXPECT_EQ(AheadBehind::parseLeftRightCount(" 0 12 "), (AheadBehind{0, 12}));
    // Anything but two readable numbers gives zero for both sides. The twenty-digit number
    // overflows, and the valid 1 beside it is dropped too.
    for (const char* zero : {"3", "", "1\t2\t3", "a\tb", "99999999999999999999\t1"}) {
        EXPECT_EQ(AheadBehind::parseLeftRightCount(zero), (AheadBehind{0, 0})) << zero;
    }
}

TEST(BranchSyncStateTest, RealGitTrackingWithAheadBehindAndGone) {
    GitFixture repo;
    repo.addBareOrigin();
    repo.commitFile("f", "1\n", "one");
    repo.commitFile("f", "2\n", "two");
    repo.commitFile("f", "3\n", "three");
    repo.gitOK({"push", "-q", "-u", "origin", "main"});
    // Going back two commits leaves main at "one"; the new commit then makes it one ahead of
    // origin/main and two behind.
    repo.gitOK({"reset", "-q", "--hard", "HEAD~2"});
    repo.commitFile("g", "local\n", "local work");

    repo.gitOK({"branch", "feature/x"});
    repo.gitOK({"push", "-q", "-u", "origin", "feature/x"});
    repo.gitOK({"branch", "doomed"});
    repo.gitOK({"push", "-q", "-u", "origin", "doomed"});
    // Deleting the remote branch leaves doomed with a configured upstream that no longer exists,
    // which git lists as [gone].
    repo.gitOK({"push", "-q", "origin", "--delete", "doomed"});
    repo.gitOK({"branch", "--track", "follows-local", "main"});
    repo.gitOK({"branch", "plain"});

    std::string listing = repo.gitOK(
        {"for-each-ref", "--format=%(refname)%00%(upstream:remotename)%00%(upstream)%00%(upstream:track)", "refs/heads"});
    auto states = BranchSyncState::parse(listing);
    // Five branches are listed. The gone one, the one that follows a local branch and the one
    // without an upstream are left out.
    EXPECT_EQ(states.size(), 2u) << listing;
    EXPECT_EQ(states.at("main"), (BranchSyncState{{"origin", "main"}, {1, 2}}));
    EXPECT_EQ(states.at("feature/x"), (BranchSyncState{{"origin", "feature/x"}, {0, 0}}));

    auto upstream = Upstream::parseAbbreviatedName(repo.gitOK({"rev-parse", "--abbrev-ref", "feature/x@{upstream}"}));
    EXPECT_EQ(upstream, (Upstream{"origin", "feature/x"}));
    // With three dots, the left count is commits found just on main and the right count those just
    // on origin/main, hence ahead 1 and behind 2.
    EXPECT_EQ(AheadBehind::parseLeftRightCount(repo.gitOK({"rev-list", "--left-right", "--count", "main...origin/main"})),
              (AheadBehind{1, 2}));
}

}  // namespace branch_sync_state_tests
