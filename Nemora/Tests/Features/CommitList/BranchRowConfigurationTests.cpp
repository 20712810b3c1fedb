// The chip rules that need no view: which chips a row shows while a ref
// operation runs, their states, and what a chip's double click does.
#include "Features/CommitList/BranchRowConfiguration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace branch_row_configuration_tests {

using namespace nemora;
using kelvane::GitRef;
using kelvane::RefType;
using Kind = BranchChipOperationEffect::Kind;
using Plan = BranchRowConfiguration::CheckoutPlan;

namespace {

// A synced chip is a local branch that also stands for its remote one, so the flag can change the
// answer for an otherwise equal chip.
BranchChipDisplay chip(const std::string& name, RefType type, bool synced = false) {
    return BranchChipDisplay{GitRef(name, "c1", type), synced};
}

// This chip and the next hold the same ref and differ only in the synced flag, which the remote
// deletion test depends on.
const BranchChipDisplay feature = chip("feature", RefType::localBranch);
const BranchChipDisplay syncedFeature = chip("feature", RefType::localBranch, true);
const BranchChipDisplay originFeature = chip("origin/feature", RefType::remoteBranch);
const BranchChipDisplay release = chip("release-1", RefType::tag);
const BranchChipDisplay old = chip("old", RefType::localBranch);

// The rest of the configuration keeps its defaults, so any difference between two results comes
// from the effect.
BranchRowConfiguration with(std::optional<BranchChipOperationEffect> effect) {
    BranchRowConfiguration config;
    config.branchChipOperationEffect = std::move(effect);
    return config;
}

// Order is kept, so comparing these lists checks where a chip stands as well as whether it is
// there.
std::vector<std::string> names(const std::vector<BranchChipDisplay>& chips) {
    std::vector<std::string> result;
    for (const auto& shown : chips) result.push_back(shown.ref.name);
    return result;
}

}  // namespace

TEST(BranchRowConfigurationTest, WithoutAnEffectChipsShowAsTheyAreAndNoStateIsSet) {
    const auto config = with(std::nullopt);
    const std::vector<BranchChipDisplay> chips{feature, originFeature, release};
    // Whole chips are compared: without an effect nothing may be dropped, reordered or altered.
    EXPECT_EQ(config.displayChips(chips), chips);
    for (const auto& shown : chips) {
        EXPECT_FALSE(config.isLoading(shown));
        EXPECT_FALSE(config.isDeleted(shown));
        EXPECT_FALSE(config.isDestructiveLoading(shown));
        EXPECT_FALSE(config.hides(shown.ref));
    }
}

TEST(BranchRowConfigurationTest, APushOrPullHidesTheRemoteChipAndSpinsTheLocalOne) {
    const auto config = with(BranchChipOperationEffect{"feature", Kind::sync()});
    // The sync of "feature" hides "origin/feature", while the tag stays because it is neither the
    // branch nor one of its remote counterparts.
    EXPECT_EQ(names(config.displayChips({feature, originFeature, release})),
              (std::vector<std::string>{"feature", "release-1"}));
    EXPECT_TRUE(config.isLoading(feature));
    EXPECT_FALSE(config.isLoading(originFeature));
    EXPECT_FALSE(config.isLoading(release));
    // A sync is not a deletion, so the chip is loading without the destructive look.
    EXPECT_FALSE(config.isDestructiveLoading(feature));
}

TEST(BranchRowConfigurationTest, ARemoteBranchDeletionMarksTheRemoteAndTheSyncedLocalChip) {
    const BranchChipOperationEffect running{"feature", Kind::remote(RemoteRefAction::delete_, RemoteRefKind::branch)};
    struct Case {
        BranchChipDisplay chip;
        bool concerned;
    };
    // The remote chip is concerned by its name and the synced one by its flag. The plain local
    // chip shares the name, but it does not stand for the remote branch and must stay untouched.
    for (const Case& c : {Case{originFeature, true}, Case{syncedFeature, true}, Case{feature, false}}) {
        SCOPED_TRACE(c.chip.ref.name + (c.chip.isSynced ? " (synced)" : ""));
        const auto whileRunning = with(running);
        EXPECT_EQ(whileRunning.isLoading(c.chip), c.concerned);
        // Destructive loading takes three things together: the effect matches the chip, it still
        // runs, and it is a deletion.
        EXPECT_EQ(whileRunning.isDestructiveLoading(c.chip), c.concerned);
        EXPECT_FALSE(whileRunning.isDeleted(c.chip));

        auto finished = running;
        // Only the flag changes, so the same chips stay concerned and move from loading to
        // deleted. The two states never overlap in these checks.
        finished.isRunning = false;
        const auto afterwards = with(finished);
        EXPECT_FALSE(afterwards.isLoading(c.chip));
        EXPECT_FALSE(afterwards.isDestructiveLoading(c.chip));
        EXPECT_EQ(afterwards.isDeleted(c.chip), c.concerned);
    }
}

TEST(BranchRowConfigurationTest, ALocallyDeletedRefComesFirstAndStaysListed) {
    // The last argument marks the operation as finished, so the chip counts as deleted and no
    // longer as loading.
    const auto config = with(BranchChipOperationEffect{"old", Kind::deleteLocal(), false});
    EXPECT_TRUE(config.isDeleted(old));
    EXPECT_FALSE(config.isLoading(old));
    // Only "old" moves, from third place to the front. The others keep their order among
    // themselves.
    EXPECT_EQ(names(config.displayChips({feature, release, old, originFeature})),
              (std::vector<std::string>{"old", "feature", "release-1", "origin/feature"}));

    CommitDisplayPayload payload;
    payload.chips = {feature, old};
    // The filtered list has lost it (the branch list already went ahead).
    payload.filteredChips = {feature};
    // The deleted chip is found in payload.chips and put in front, so the row can still show it
    // after the filtered list has dropped it.
    EXPECT_EQ(names(config.displayFilteredChips(payload)), (std::vector<std::string>{"old", "feature"}));
    // Here the filtered list still has it: the chip is moved to the front and must not appear
    // twice.
    payload.filteredChips = {feature, old};
    EXPECT_EQ(names(config.displayFilteredChips(payload)), (std::vector<std::string>{"old", "feature"}));
    // Other effects never add a chip.
    EXPECT_EQ(names(with(BranchChipOperationEffect{"old", Kind::sync()}).displayFilteredChips(
                  CommitDisplayPayload{{}, {feature, old}, {feature}, false, false, false})),
              (std::vector<std::string>{"feature"}));
}

// The plan depends on whether the twin, the local branch named like the remote one without its
// prefix, could lose commits. For "origin/feature" with the twin tracking it and behind, the twin
// has nothing of its own, so it is reset. Ahead or diverged it has, so the user is asked. If the
// twin tracks another remote's branch, its counts prove nothing and the user is asked as well.
TEST(BranchRowConfigurationTest, TheChipCheckoutRuleNeverResetsABranchWithCommitsOfItsOwnUnasked) {
    using K = Plan::Kind;
    using S = BranchSyncStatus;
    // Both remote refs lead to the same twin, "feature", so only the tracked upstream tells which
    // of them the twin's counts speak of.
    const GitRef originFeatureRef("origin/feature", "c1", RefType::remoteBranch);
    const GitRef upstreamFeatureRef("upstream/feature", "c1", RefType::remoteBranch);
    const std::optional<std::string> tracksOrigin = "origin/feature";
    const std::optional<std::string> tracksUpstream = "upstream/feature";
    struct Case {
        const char* label;
        GitRef ref;
        // Empty on a detached HEAD. No local chip is then the current branch, so each one can be
        // checked out.
        std::optional<std::string> current;
        // Whether that local branch exists. Without it a remote chip's double click creates it,
        // and the status plays no part.
        bool twin;
        S status;  // of the twin against the branch it tracks
        std::optional<std::string> twinUpstream;
        // A plan left at its defaults does nothing, as for the current branch, a tag or a stash.
        // Otherwise it holds the kind, the local branch and, where one is involved, the remote
        // branch to match.
        Plan plan;
    };
    const std::vector<Case> cases{
        {"the current branch", GitRef("feature", "c1", RefType::localBranch), "feature", false, S::synced, {}, {}},
        {"another local branch", GitRef("feature", "c1", RefType::localBranch), "main", false, S::synced, {},
         {K::checkoutBranch, "feature", {}}},
        {"detached HEAD: every local chip", GitRef("HEAD", "c1", RefType::localBranch), std::nullopt, false, S::synced,
         {}, {K::checkoutBranch, "HEAD", {}}},
        {"twin behind: reset to origin", originFeatureRef, "main", true, S::behind, tracksOrigin,
         {K::checkoutMatchingRemote, "feature", "origin/feature"}},
        {"twin ahead: ask", originFeatureRef, "main", true, S::ahead, tracksOrigin,
         {K::confirmReset, "feature", "origin/feature"}},
        {"twin diverged: ask", originFeatureRef, "main", true, S::diverged, tracksOrigin,
         {K::confirmReset, "feature", "origin/feature"}},
        // A synced status also stands for counts not loaded yet.
        {"twin in step: plain checkout", originFeatureRef, "main", true, S::synced, tracksOrigin,
         {K::checkoutBranch, "feature", {}}},
        {"twin without upstream: plain checkout", originFeatureRef, "main", true, S::noRemote, std::nullopt,
         {K::checkoutBranch, "feature", {}}},
        {"twin in step and current: nothing", originFeatureRef, "feature", true, S::synced, tracksOrigin, {}},
        {"no twin: made from origin", originFeatureRef, "main", false, S::noRemote, std::nullopt,
         {K::checkoutMatchingRemote, "feature", "origin/feature"}},
        {"a slash in the branch", GitRef("origin/feature/x", "c1", RefType::remoteBranch), "main", false, S::noRemote,
         std::nullopt, {K::checkoutMatchingRemote, "feature/x", "origin/feature/x"}},
        // The counts are against origin's branch and say nothing of this one:
        // resetting could move the twin backwards.
        {"another remote, twin behind origin: ask", upstreamFeatureRef, "main", true, S::behind, tracksOrigin,
         {K::confirmReset, "feature", "upstream/feature"}},
        {"another remote, twin ahead of origin: ask", upstreamFeatureRef, "main", true, S::ahead, tracksOrigin,
         {K::confirmReset, "feature", "upstream/feature"}},
        {"origin's branch, twin tracking upstream: ask", originFeatureRef, "main", true, S::behind, tracksUpstream,
         {K::confirmReset, "feature", "origin/feature"}},
        {"another remote, twin tracking it and behind: reset to it", upstreamFeatureRef, "main", true, S::behind,
         tracksUpstream, {K::checkoutMatchingRemote, "feature", "upstream/feature"}},
        {"another remote, no twin: made from it", upstreamFeatureRef, "main", false, S::noRemote, std::nullopt,
         {K::checkoutMatchingRemote, "feature", "upstream/feature"}},
        {"a tag", GitRef("v1", "c1", RefType::tag), "main", false, S::synced, {}, {}},
        {"a stash", GitRef("stash@{0}", "c1", RefType::stash), "main", false, S::synced, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Example: "upstream/feature" with the twin behind gives confirmReset when the twin tracks
        // "origin/feature", but checkoutMatchingRemote when it tracks "upstream/feature". Ref,
        // current branch and status are the same in both rows.
        EXPECT_EQ(BranchRowConfiguration::checkoutPlan(c.ref, c.current, c.twin, c.status, c.twinUpstream), c.plan);
    }
}

}  // namespace branch_row_configuration_tests
