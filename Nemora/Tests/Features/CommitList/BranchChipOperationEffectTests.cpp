// Which chips a running ref operation concerns, hides or puts first.
#include "Features/CommitList/BranchChipOperationEffect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace branch_chip_operation_effect_tests {

using namespace nemora;
using kelvane::GitRef;
using kelvane::RefType;
using Kind = BranchChipOperationEffect::Kind;

namespace {

// The three builders all put their ref on commit "c1", so two refs in a case can differ only by
// name and type, which are what the effect has to tell apart.
GitRef local(const std::string& name) { return GitRef(name, "c1", RefType::localBranch); }
GitRef remote(const std::string& name) { return GitRef(name, "c1", RefType::remoteBranch); }
GitRef tag(const std::string& name) { return GitRef(name, "c1", RefType::tag); }

// Push and delete of one ref kind match the same refs in the table below; the later tests separate
// them by the synced flag and by isDelete().
const Kind remotePushBranch = Kind::remote(RemoteRefAction::push, RemoteRefKind::branch);
const Kind remoteDeleteBranch = Kind::remote(RemoteRefAction::delete_, RemoteRefKind::branch);
const Kind remotePushTag = Kind::remote(RemoteRefAction::push, RemoteRefKind::tag);
const Kind remoteDeleteTag = Kind::remote(RemoteRefAction::delete_, RemoteRefKind::tag);

}  // namespace

// For a sync of "feature" the local branch matches, while "origin/feature" and "upstream/feature"
// are hidden, because what follows the remote's name is "feature". A sync named "origin/feature"
// does not hide that same ref, since only the part after the remote counts there. A remote push
// accepts either form.
TEST(BranchChipOperationEffectTest, MatchesHidesAndPrioritizesByKindAndName) {
    struct Case {
        const char* label;
        Kind kind;
        // The name the operation carries, as opposed to the ref it is asked about: for remote
        // branches the two usually differ by the prefix, "feature" against "origin/feature".
        std::string refName;
        GitRef ref;
        // No row expects both matches and hides: a chip either shows the operation or gives way to
        // the one that does. Priority goes to the matching rows of a local deletion.
        bool matches;
        bool hides;
        bool prioritizes;
    };
    const std::vector<Case> cases{
        {"sync: the local branch", Kind::sync(), "feature", local("feature"), true, false, false},
        {"sync: its remote-tracking branch is hidden", Kind::sync(), "feature", remote("origin/feature"), false, true, false},
        {"sync: of any remote", Kind::sync(), "feature", remote("upstream/feature"), false, true, false},
        {"sync: a tag of that name", Kind::sync(), "feature", tag("feature"), false, false, false},
        {"sync: another branch", Kind::sync(), "feature", local("feature-2"), false, false, false},
        {"sync: a slash in the name", Kind::sync(), "feature/x", local("feature/x"), true, false, false},
        {"sync: no full-name fallback for hiding", Kind::sync(), "origin/feature", remote("origin/feature"), false, false, false},
        {"deleteLocal: the branch", Kind::deleteLocal(), "old", local("old"), true, false, true},
        {"deleteLocal: a tag", Kind::deleteLocal(), "old", tag("old"), true, false, true},
        {"deleteLocal: never a remote branch", Kind::deleteLocal(), "old", remote("origin/old"), false, false, false},
        {"deleteLocal: exact names only", Kind::deleteLocal(), "old", local("older"), false, false, false},
        {"remote push branch: the remote branch", remotePushBranch, "feature", remote("origin/feature"), true, false, false},
        {"remote push branch: by its full name", remotePushBranch, "origin/feature", remote("origin/feature"), true, false, false},
        {"remote push branch: not the local one", remotePushBranch, "feature", local("feature"), false, false, false},
        {"remote delete branch: the remote branch", remoteDeleteBranch, "feature", remote("origin/feature"), true, false, false},
        {"remote push tag: the tag", remotePushTag, "release-1", tag("release-1"), true, false, false},
        {"remote push tag: no branch of that name", remotePushTag, "release-1", local("release-1"), false, false, false},
        {"remote delete tag: the tag", remoteDeleteTag, "release-1", tag("release-1"), true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Whether the operation still runs must not change which chips it concerns. The flag only
        // decides how a concerned chip looks, which the row configuration tests cover.
        for (const bool running : {true, false}) {
            const BranchChipOperationEffect effect{c.refName, c.kind, running};
            EXPECT_EQ(effect.matches(c.ref), c.matches);
            EXPECT_EQ(effect.hides(c.ref), c.hides);
            EXPECT_EQ(effect.prioritizes(c.ref), c.prioritizes);
        }
    }
}

TEST(BranchChipOperationEffectTest, ARemoteBranchDeletionAlsoConcernsTheSyncedLocalChipStandingForIt) {
    // The running flag is left out, and such an effect counts as running: the row configuration
    // tests expect a loading chip from one built this way.
    const BranchChipOperationEffect deletion{"feature", remoteDeleteBranch};
    EXPECT_TRUE(deletion.matches(BranchChipDisplay{remote("origin/feature"), false}));
    EXPECT_TRUE(deletion.matches(BranchChipDisplay{local("feature"), true}));
    EXPECT_FALSE(deletion.matches(BranchChipDisplay{local("feature"), false}));
    // The synced flag alone is not enough. The ref must also be a local branch, so a tag of the
    // same name stays out.
    EXPECT_FALSE(deletion.matches(BranchChipDisplay{tag("feature"), true}));
    // Other kinds look at the ref alone.
    const BranchChipOperationEffect push{"feature", remotePushBranch};
    // Same name and same flag as the synced chip the deletion accepted, so the operation's kind
    // alone makes the difference.
    EXPECT_FALSE(push.matches(BranchChipDisplay{local("feature"), true}));
}

TEST(BranchChipOperationEffectTest, OnlyDeletionsAreDeletes) {
    // The inner parentheses are needed: the preprocessor would take the comma inside the braces as
    // the start of a second macro argument.
    EXPECT_TRUE((BranchChipOperationEffect{"a", Kind::deleteLocal()}.isDelete()));
    EXPECT_TRUE((BranchChipOperationEffect{"a", remoteDeleteBranch}.isDelete()));
    EXPECT_TRUE((BranchChipOperationEffect{"a", remoteDeleteTag}.isDelete()));
    EXPECT_FALSE((BranchChipOperationEffect{"a", remotePushBranch}.isDelete()));
    EXPECT_FALSE((BranchChipOperationEffect{"a", Kind::sync()}.isDelete()));
}

}  // namespace branch_chip_operation_effect_tests
