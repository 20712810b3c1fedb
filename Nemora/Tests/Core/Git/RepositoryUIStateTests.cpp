// The screen flags: starting values and notification only on real change.
#include "Core/Git/RepositoryUIState.h"

#include "Core/Git/ConflictBatchResolveProgress.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace repository_u_i_state_tests {

using namespace nemora;

TEST(RepositoryUIStateTest, StartsWithOnlyTheInspectorShown) {
    RepositoryUIState state;
    EXPECT_FALSE(state.showWorkingTreeView());
    EXPECT_TRUE(state.toggleInspector());
    EXPECT_FALSE(state.showCreateRemoteRepo());
    EXPECT_FALSE(state.showForcePush());
    EXPECT_FALSE(state.showForceAbortMerge());
    EXPECT_FALSE(state.showPullRejected());
    EXPECT_FALSE(state.rebaseSummary().has_value());
    EXPECT_EQ(state.batchResolve(), nullptr);
    EXPECT_TRUE(state.suggestedTokens().empty());
}

TEST(RepositoryUIStateTest, FlagsAndSummaryNotifyOnlyOnChangeAndBatchOnEveryAssignment) {
    RepositoryUIState state;
    // Attached before the first set, so it sees both calls. The flag starts out false: the first
    // call changes it and signals, the second finds it already true and stays silent, giving a
    // count of 1.
    QSignalSpy forcePush(&state, &RepositoryUIState::showForcePushChanged);
    state.setShowForcePush(true);
    state.setShowForcePush(true);
    EXPECT_EQ(forcePush.count(), 1);

    QSignalSpy summaries(&state, &RepositoryUIState::rebaseSummaryChanged);
    RebaseSummary summary{QUuid::createUuid(), {{kelvane::RangeDiffEntry::Change::removed, "a", {}, "gone", ""}}};
    state.setRebaseSummary(summary);
    state.setRebaseSummary(summary);
    EXPECT_EQ(summaries.count(), 1);
    // The copy keeps the same entries and differs only by id, which is enough to count as a
    // change.
    RebaseSummary other = summary;
    other.id = QUuid::createUuid();
    state.setRebaseSummary(other);
    state.setRebaseSummary(std::nullopt);
    state.setRebaseSummary(std::nullopt);
    // Five assignments give three signals: the first summary, the one with the new id, and the
    // clearing. The repeated summary and the second nullopt add none.
    EXPECT_EQ(summaries.count(), 3);

    QSignalSpy batches(&state, &RepositoryUIState::batchResolveChanged);
    ConflictBatchResolveProgress progress;
    // Unlike the setters above, this one signals even when handed the pointer it already holds, so
    // a listener cannot take the signal as proof of a different object.
    state.setBatchResolve(&progress);
    state.setBatchResolve(&progress);
    EXPECT_EQ(batches.count(), 2);
}

}  // namespace repository_u_i_state_tests
