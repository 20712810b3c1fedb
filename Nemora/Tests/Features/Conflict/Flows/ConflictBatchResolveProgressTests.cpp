// The batch progress's starting values, running flag, finishing, cancelling and
// when its sheet offers to continue.
#include "Features/Conflict/Flows/ConflictBatchResolveProgress.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <optional>

using namespace nemora;
using Progress = ConflictBatchResolveProgress;

// Drives the progress object of a batch resolve directly, with no flow running behind it. Each
// test builds its own object, so no state passes between tests. The phase moves through setPhase
// and finish, and is read back through isRunning, phase and the phaseChanged signal. The offer to
// continue depends on two things at once: how the run finished and whether the sheet is still
// shown.
TEST(ConflictBatchResolveProgressTest, StartsPresentedAndResolvingInRoundOne) {
    Progress progress;
    EXPECT_TRUE(progress.files().empty());
    EXPECT_EQ(progress.round(), 1);
    EXPECT_EQ(progress.phase().kind, Progress::Phase::Case::resolving);
    EXPECT_TRUE(progress.isPresented());
    EXPECT_FALSE(progress.task().has_value());
    EXPECT_TRUE(progress.isRunning());
}

TEST(ConflictBatchResolveProgressTest, RunsWhileResolvingOrContinuingAndFinishingTwiceNotifiesOnce) {
    Progress progress;
    QSignalSpy phases(&progress, &Progress::phaseChanged);
    progress.setPhase(Progress::Phase{Progress::Phase::Case::continuing});
    EXPECT_TRUE(progress.isRunning());
    progress.finish(Progress::Finish::needsAttention);
    progress.finish(Progress::Finish::needsAttention);
    EXPECT_FALSE(progress.isRunning());
    // One signal comes from entering continuing and one from the first finish; the second finish
    // repeats the current phase and must stay silent.
    EXPECT_EQ(phases.count(), 2);
    progress.finish(Progress::Finish::cancelled);
    // A different outcome still replaces the earlier one and notifies, so the last finish decides
    // the phase.
    EXPECT_EQ(phases.count(), 3);
    EXPECT_EQ(progress.phase(), Progress::Phase::finishedWith(Progress::Finish::cancelled));
}

TEST(ConflictBatchResolveProgressTest, CancelCancelsTheFlowTokenAndIsHarmlessWithout) {
    Progress progress;
    // No token has been set at this point, so the call has nothing to cancel.
    progress.cancel();
    CancellationToken token;
    progress.setTask(token);
    progress.cancel();
    // The local token sees the cancellation, so the progress must share its state and not hold an
    // independent one.
    EXPECT_TRUE(token.isCancelled());
}

TEST(ConflictBatchResolveProgressTest, OnlyPendingAndResolvingAreUnsettled) {
    using Case = Progress::FileState::Case;
    // The cases are listed by hand; a new one is covered only once it is added here.
    for (auto kind : {Case::needsReview, Case::failed, Case::pending, Case::resolving, Case::resolved,
                      Case::notContentConflict, Case::deleted, Case::cancelled}) {
        const bool unsettled = kind == Case::pending || kind == Case::resolving;
        const Progress::FileState state{kind, {}};
        EXPECT_EQ(state.isSettled(), !unsettled) << static_cast<int>(kind);
    }
}

TEST(ConflictBatchResolveProgressTest, OffersContinueOnlyWhileShownAfterFinishingWithFilesNeedingAttention) {
    struct Case {
        std::optional<Progress::Finish> finish;  // none: still resolving
        bool presented;
        bool offers;
    };
    const Case cases[] = {
        {std::nullopt, true, false},
        {Progress::Finish::needsAttention, true, true},
        {Progress::Finish::needsAttention, false, false},
        {Progress::Finish::cancelled, true, false},
        {Progress::Finish::failed, true, false},
    };
    for (const auto& c : cases) {
        Progress progress;
        if (c.finish) progress.finish(*c.finish);
        progress.setIsPresented(c.presented);
        // In a failure message, -1 stands for a run that has not finished.
        EXPECT_EQ(progress.offersContinue(), c.offers)
            << (c.finish ? static_cast<int>(*c.finish) : -1) << " presented " << c.presented;
    }
}
