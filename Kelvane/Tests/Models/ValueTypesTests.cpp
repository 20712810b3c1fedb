/*
 * Checks small value types: refs, stashes, reset modes and conflict operations. For refs and
 * stashes, id() covers less than equality does, so two unequal values can share an id. The other
 * tests pin fixed texts: the raw values of reset modes and the file that goes with each conflict
 * operation.
 */
#include <kelvane/Models/ConflictOperation.h>
#include <kelvane/Models/GitRef.h>
#include <kelvane/Models/ResetMode.h>
#include <kelvane/Models/Stash.h>

#include <gtest/gtest.h>

#include <unordered_set>

namespace value_types_tests {

using namespace kelvane;

TEST(ValueTypesTest, GitRefIdentityIsTheNameButEqualityIsEveryField) {
    GitRef branch{"main", "abc", RefType::localBranch};
    GitRef tag{"main", "abc", RefType::tag};
    EXPECT_NE(branch, tag);
    EXPECT_EQ(branch.id(), tag.id());
    EXPECT_EQ(branch, (GitRef{"main", "abc", RefType::localBranch}));
    std::unordered_set<GitRef> set{branch, tag, branch};
    // The branch and the tag share an id yet both stay, because the set goes by full equality;
    // just the repeated branch is dropped.
    EXPECT_EQ(set.size(), 2u);
}

TEST(ValueTypesTest, StashIdentityIsTheHashButEqualityIsEveryField) {
    auto when = std::chrono::system_clock::time_point{std::chrono::seconds{1700000000}};
    Stash first{"h", 0, "WIP", when};
    // The same stash one place further down the list, as happens when a newer one is pushed.
    Stash shifted{"h", 1, "WIP", when};
    EXPECT_NE(first, shifted);
    EXPECT_EQ(first.id(), shifted.id());
}

TEST(ValueTypesTest, ResetModeRoundTripsOnlyItsRawValues) {
    for (auto mode : {ResetMode::soft, ResetMode::mixed, ResetMode::hard}) {
        EXPECT_EQ(resetModeFromRawValue(rawValue(mode)), mode);
    }
    // The match is exact: enum names, other git reset options, a different case and a leading
    // space are all refused.
    for (const char* raw : {"soft", "--keep", "--merge", "", "--HARD", " --hard"}) {
        EXPECT_FALSE(resetModeFromRawValue(raw).has_value()) << raw;
    }
}

TEST(ValueTypesTest, ConflictOperationHeadFiles) {
    EXPECT_EQ(refFile(ConflictOperation::merge), ".git/MERGE_HEAD");
    EXPECT_EQ(refFile(ConflictOperation::cherryPick), ".git/CHERRY_PICK_HEAD");
    EXPECT_EQ(refFile(ConflictOperation::revert), ".git/REVERT_HEAD");
    EXPECT_EQ(refFile(ConflictOperation::rebase), ".git/REBASE_HEAD");
}

}  // namespace value_types_tests
