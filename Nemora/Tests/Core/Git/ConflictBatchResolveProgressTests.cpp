// The batch progress's starting values, running flag, finishing, cancelling,
// when its sheet offers to continue, and what it tells about its files.
#include "Core/Git/ConflictBatchResolveProgress.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace conflict_batch_resolve_progress_tests {

using namespace nemora;
using Progress = ConflictBatchResolveProgress;
using State = Progress::FileState;

namespace {

using namespace std::chrono_literals;

// A fixed instant, so elapsed times come from chosen values and the estimates don't depend on the
// real clock.
const Progress::TimePoint t0{std::chrono::hours(1)};

// Every entry is a conflicted file. The start time stays empty unless given, which the estimate
// treats as no time spent yet.
Progress::FileProgress entry(const std::string& path, State state,
                             std::optional<Progress::TimePoint> startedAt = std::nullopt) {
    return {kelvane::WorkingTreeFile(path, std::nullopt, kelvane::GitChangeType::conflicted()), std::move(state),
            startedAt};
}

// Builds a three-hunk summary whose counts agree: summaryWith(1) has 1 applied, 2 manual and 2
// empty suggestions. Pass 0 to 3 only; a larger number makes the difference negative, and the cast
// would turn it into a huge size for resize.
ConflictResolveSummary summaryWith(int applied) {
    ConflictResolveSummary summary;
    summary.hunkCount = 3;
    summary.appliedCount = applied;
    summary.manualCount = 3 - applied;
    summary.suggestions.resize(static_cast<std::size_t>(3 - applied));
    return summary;
}

}  // namespace

TEST(ConflictBatchResolveProgressTest, StartsPresentedAndResolvingInRoundOne) {
    Progress progress;
    EXPECT_TRUE(progress.files().empty());
    EXPECT_EQ(progress.round(), 1);
    EXPECT_EQ(progress.phase().kind, Progress::Phase::Case::resolving);
    EXPECT_TRUE(progress.isPresented());
    EXPECT_FALSE(progress.task().has_value());
    // Running follows from the resolving phase, not from having a task: none is set yet.
    EXPECT_TRUE(progress.isRunning());
}

TEST(ConflictBatchResolveProgressTest, RunsWhileResolvingOrContinuingAndFinishingTwiceNotifiesOnce) {
    Progress progress;
    QSignalSpy phases(&progress, &Progress::phaseChanged);
    // Resolving to continuing is the first of the two changes counted below; the first finish is
    // the second.
    progress.setPhase(Progress::Phase{Progress::Phase::Case::continuing});
    EXPECT_TRUE(progress.isRunning());
    progress.finish(Progress::Finish::needsAttention);
    // Repeats the phase already reached, so it must not notify again.
    progress.finish(Progress::Finish::needsAttention);
    EXPECT_FALSE(progress.isRunning());
    EXPECT_EQ(phases.count(), 2);
    // A different outcome still replaces an earlier one and notifies: the first finish is not
    // final.
    progress.finish(Progress::Finish::cancelled);
    EXPECT_EQ(phases.count(), 3);
    EXPECT_EQ(progress.phase(), Progress::Phase::finishedWith(Progress::Finish::cancelled));
}

TEST(ConflictBatchResolveProgressTest, CancelCancelsTheFlowTokenAndIsHarmlessWithout) {
    Progress progress;
    // No task has been set yet, so this call has nothing to cancel and must simply return.
    progress.cancel();
    base::CancellationToken token;
    // The progress and the local token share one cancellation state, which is how the cancel below
    // becomes visible in the local token.
    progress.setTask(token);
    progress.cancel();
    EXPECT_TRUE(token.isCancelled());
}

TEST(ConflictBatchResolveProgressTest, OnlyPendingAndResolvingAreUnsettled) {
    using Case = Progress::FileState::Case;
    // The cases are listed by hand, so a state added to the enum is not checked until it is added
    // here too.
    for (auto kind : {Case::needsReview, Case::failed, Case::pending, Case::resolving, Case::resolved,
                      Case::notContentConflict, Case::deleted, Case::cancelled}) {
        const bool unsettled = kind == Case::pending || kind == Case::resolving;
        // The state carries an empty payload, so the answer has to come from the kind alone.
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
    // The second row is the one that offers to continue. Each other row differs from it in one
    // value, either the outcome or being presented, so each shows that this one condition is
    // enough to withdraw the offer.
    const Case cases[] = {
        {std::nullopt, true, false},
        {Progress::Finish::needsAttention, true, true},
        {Progress::Finish::needsAttention, false, false},
        {Progress::Finish::cancelled, true, false},
        {Progress::Finish::failed, true, false},
    };
    for (const auto& c : cases) {
        Progress progress;
        // Without a finish the progress stays in its initial resolving phase.
        if (c.finish) progress.finish(*c.finish);
        progress.setIsPresented(c.presented);
        EXPECT_EQ(progress.offersContinue(), c.offers)
            << (c.finish ? static_cast<int>(*c.finish) : -1) << " presented " << c.presented;
    }
}

// The fraction is the sum of the files' shares divided by the number of files. A settled file
// counts 1 and a pending one 0. A resolving file counts by its time: 30 s gives 0.5, so 0.5 / 2
// files = 0.25; 120 s gives 0.9 rather than 1, so 0.9 / 2 = 0.45, and a file still at work never
// looks done. An empty list gives 0 instead of a division by zero.
TEST(ConflictBatchResolveProgressTest, EstimatesTheShareDoneFromSettledAndResolvingFiles) {
    const auto resolving = State::of(State::Case::resolving);
    const auto pending = State::of(State::Case::pending);
    struct Case {
        const char* name;
        std::vector<Progress::FileProgress> files;
        std::chrono::seconds at;  // after t0
        double fraction;
    };
    const Case cases[] = {
        {"no files", {}, 0s, 0},
        {"half a minute in, one pending", {entry("a", resolving, t0), entry("b", pending)}, 30s, 0.25},
        {"long past a minute counts 0.9", {entry("a", resolving, t0), entry("b", pending)}, 120s, 0.45},
        {"resolving without a start counts nothing", {entry("a", resolving), entry("b", pending)}, 30s, 0},
        {"settled files count whole",
         {entry("a", State::failed(QStringLiteral("x"))), entry("b", State::of(State::Case::deleted))}, 0s, 1},
    };
    for (const auto& c : cases) {
        Progress progress;
        progress.setFiles(c.files);
        // Compares within a few units of floating-point precision, since shares such as 0.9 have
        // no exact binary form.
        EXPECT_DOUBLE_EQ(progress.estimatedFraction(t0 + c.at), c.fraction) << c.name;
    }
}

TEST(ConflictBatchResolveProgressTest, CountsSettledFilesAndNotifiesOnEveryFileChange) {
    Progress progress;
    // Attached before setFiles, so replacing the whole list is counted as well.
    QSignalSpy files(&progress, &Progress::filesChanged);
    progress.setFiles({entry("a", State::of(State::Case::pending)), entry("b", State::of(State::Case::resolving))});
    EXPECT_EQ(progress.settledCount(), 0);

    progress.setFile(0, entry("a", State::of(State::Case::resolved)));
    progress.setFile(0, entry("a", State::of(State::Case::resolved)));
    // Index 7 is past the end of the two files. The entry is not stored: the list keeps its size
    // and the settled count stays 1.
    progress.setFile(7, entry("z", State::of(State::Case::resolved)));
    EXPECT_EQ(progress.settledCount(), 1);
    // One for setFiles and two for the three setFile calls.
    EXPECT_EQ(files.count(), 3);
    EXPECT_EQ(progress.files().size(), 2u);
}

TEST(ConflictBatchResolveProgressTest, SummaryIsOnlyThatOfTheFirstFileOfThePathNeedingReview) {
    Progress progress;
    progress.setFiles({
        entry("failed", State::failed(QStringLiteral("boom"))),
        entry("resolved", State::of(State::Case::resolved)),
        entry("twice", State::of(State::Case::resolved)),
        entry("twice", State::needsReview(summaryWith(1))),
        entry("review", State::needsReview(summaryWith(2))),
    });
    EXPECT_EQ(progress.summary("review"), summaryWith(2));
    // The first entry of this path is resolved and has no summary. The search must go past it to
    // the entry that needs review; stopping at the first matching path would find nothing.
    EXPECT_EQ(progress.summary("twice"), summaryWith(1));
    for (const auto* path : {"failed", "resolved", "unknown"}) EXPECT_EQ(progress.summary(path), std::nullopt) << path;
}

TEST(ConflictBatchResolveProgressTest, MarkDeletedChangesTheFirstEntryOfThePathOnly) {
    Progress progress;
    progress.setFiles({entry("a", State::needsReview(summaryWith(1))), entry("a", State::of(State::Case::failed))});
    // Attached after setFiles, so the counts below start from zero and cover markDeleted alone.
    QSignalSpy files(&progress, &Progress::filesChanged);

    // A path that is not in the list changes nothing, so listeners are not woken.
    progress.markDeleted("unknown");
    EXPECT_EQ(files.count(), 0);

    progress.markDeleted("a");
    EXPECT_EQ(files.count(), 1);
    EXPECT_EQ(progress.files()[0].state.kind, State::Case::deleted);
    // The second entry has the same path and must keep its own state.
    EXPECT_EQ(progress.files()[1].state.kind, State::Case::failed);
    // A deleted file leaves nothing to review.
    EXPECT_EQ(progress.summary("a"), std::nullopt);
}

TEST(ConflictBatchResolveProgressTest, TheSummaryMessageCountsAppliedOfAllAndThoseLeft) {
    const auto message = summaryWith(1).message();
    // The lookup key must not reach the user in place of the translated text.
    EXPECT_FALSE(message.contains(QStringLiteral("conflict.autoResolve")));
    // Of 3 hunks 1 is applied, which leaves 3 - 1 = 2 for the user. Only these fragments are
    // compared, so the wording around them may change.
    EXPECT_TRUE(message.contains(QStringLiteral("1 of 3"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("2 need"))) << message.toStdString();
}

}  // namespace conflict_batch_resolve_progress_tests
