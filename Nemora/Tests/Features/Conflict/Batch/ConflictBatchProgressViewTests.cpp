// The batch progress page over a progress object the test drives, on a
// manual clock: header and buttons per phase, the bar's beat, the rows'
// states and buttons, and Escape.
#include "Features/Conflict/Batch/ConflictBatchProgressView.h"

#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "Features/Conflict/Batch/ConflictBatchFileListModel.h"
#include "Features/Conflict/Batch/ConflictBatchRowStatus.h"
#include "Support/NamedChild.h"
#include "Support/ManualClock.h"
#include "Support/TaskWait.h"

#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace conflict_batch_progress_view_tests {

using namespace nemora;
using namespace std::chrono_literals;
using Progress = ConflictBatchResolveProgress;
using State = Progress::FileState;
using Phase = Progress::Phase;
using Finish = Progress::Finish;
using Action = ConflictBatchRowStatus::Action;
using Tint = ConflictBatchRowStatus::Tint;

namespace {

// The conflicted change type only describes the file. Whether a row still counts as conflicted is
// told to the view separately, through setConflictedPaths().
kelvane::WorkingTreeFile conflicted(const std::string& path) {
    return kelvane::WorkingTreeFile(path, std::nullopt, kelvane::GitChangeType::conflicted());
}

// Always one applied hunk plus the given number left to the user, so needing(2) has 3 hunks, 1
// applied and 2 manual.
ConflictResolveSummary needing(int manual) {
    ConflictResolveSummary summary;
    summary.hunkCount = manual + 1;
    summary.appliedCount = 1;
    summary.manualCount = manual;
    return summary;
}

// The page with every request recorded as "name:path".
struct Page {
    // The clock and the progress come before the view because the view is built over both of them
    // and must not outlive them.
    nemora::testing::ManualClock clock;
    Progress progress;
    std::vector<std::string> calls;
    std::unique_ptr<ConflictBatchProgressView> view;

    Page() {
        // Every signal is connected before a test can show the page or press a key, so calls holds
        // the complete sequence of requests in the order they were made.
        view = std::make_unique<ConflictBatchProgressView>(progress, clock);
        using View = ConflictBatchProgressView;
        QObject::connect(view.get(), &View::cancelRequested, [this] { calls.push_back("cancel"); });
        QObject::connect(view.get(), &View::closeRequested, [this] { calls.push_back("close"); });
        QObject::connect(view.get(), &View::resumeRequested, [this] { calls.push_back("resume"); });
        QObject::connect(view.get(), &View::openRequested,
                         [this](const kelvane::WorkingTreeFile& f) { calls.push_back("open:" + f.path()); });
        QObject::connect(view.get(), &View::keepRequested,
                         [this](const kelvane::WorkingTreeFile& f) { calls.push_back("keep:" + f.path()); });
        QObject::connect(view.get(), &View::deleteRequested,
                         [this](const kelvane::WorkingTreeFile& f) { calls.push_back("delete:" + f.path()); });
        view->resize(640, 600);
    }
    ~Page() {
        // The view is dropped by hand while the progress, the clock and the calls vector still
        // exist; draining afterwards lets events it left in the queue run before those members go
        // as well.
        view.reset();
        nemora::testing::drainEvents();
    }

    // Replaces the whole file list. The rows appear in the order given, which is the order the row
    // numbers in click() refer to.
    void files(const std::vector<std::pair<std::string, State>>& states) {
        std::vector<Progress::FileProgress> files;
        for (const auto& [path, state] : states) {
            std::optional<Progress::TimePoint> started;
            // Only a file being resolved has a start time. It is the manual clock's current time,
            // so its elapsed time is exactly what the test advances afterwards.
            if (state.kind == State::Case::resolving) started = clock.now();
            files.push_back({conflicted(path), state, started});
        }
        progress.setFiles(std::move(files));
    }

    QProgressBar& bar() const {
        return nemora::testing::namedChild<QProgressBar>(*view, QStringLiteral("progressBar"));
    }
    SecondaryButton& closeButton() const {
        return nemora::testing::namedChild<SecondaryButton>(*view, QStringLiteral("closeButton"));
    }

    // Waits for the window to become active, since key presses and clicks need a window that can
    // take them. A failed ASSERT leaves this helper only, not the test that called it.
    void show() {
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }

    // The row buttons are not looked up as child widgets: the view tells where a button lies, and
    // the click goes to the list's viewport at that spot. An empty rectangle means the row has no
    // such button, which fails here instead of clicking at a meaningless point.
    void click(int row, Action action) {
        const QRect rect = view->buttonRect(row, action);
        ASSERT_FALSE(rect.isEmpty()) << "row " << row << " has no such button";
        QTest::mouseClick(view->fileList()->viewport(), Qt::LeftButton, {}, rect.center());
    }
};

}  // namespace

TEST(ConflictBatchProgressViewTest, TheHeaderAndButtonsFollowTheRoundAndPhase) {
    struct Case {
        const char* name;
        int round;
        Phase phase;
        QString title;
        QString subtitle;
        // One flag for three widgets: the bar and the cancel button have to follow it, and the
        // close button has to be its opposite.
        bool running;  // bar and cancel, else close
        bool resume;
    };
    const Case cases[] = {
        {"first round resolving", 1, Phase{}, Localized(QStringLiteral("conflict.batch.title")),
         Localized(QStringLiteral("conflict.batch.progress"), 3, 5), true, false},
        {"second round continuing", 2, Phase{Phase::Case::continuing}, Localized(QStringLiteral("conflict.batch.titleRound"), 2),
         Localized(QStringLiteral("conflict.batch.continuing")), true, false},
        {"needs attention", 1, Phase::finishedWith(Finish::needsAttention), Localized(QStringLiteral("conflict.batch.title")),
         Localized(QStringLiteral("conflict.batch.needsAttention")), false, true},
        {"cancelled", 3, Phase::finishedWith(Finish::cancelled), Localized(QStringLiteral("conflict.batch.titleRound"), 3),
         Localized(QStringLiteral("conflict.batch.cancelled")), false, false},
        {"failed", 1, Phase::finishedWith(Finish::failed), Localized(QStringLiteral("conflict.batch.title")),
         Localized(QStringLiteral("conflict.batch.failed")), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        // Gives the "3, 5" of the first row's subtitle: resolved, cancelled and failed count as
        // done, while resolving and pending do not, so 3 of 5 files are through.
        page.files({{"a", State::of(State::Case::resolved)},
                    {"b", State::of(State::Case::cancelled)},
                    {"c", State::failed(QStringLiteral("no"))},
                    {"d", State::of(State::Case::resolving)},
                    {"e", State::of(State::Case::pending)}});
        page.progress.setRound(c.round);
        page.progress.setPhase(c.phase);
        // Needed before the checks below, because isVisible() is false for any child of a window
        // that isn't shown.
        page.view->show();
        EXPECT_EQ(page.view->title()->text(), c.title);
        EXPECT_EQ(page.view->subtitle()->text(), c.subtitle);
        EXPECT_EQ(page.bar().isVisible(), c.running);
        EXPECT_EQ(page.view->cancelButton()->isVisible(), c.running);
        EXPECT_EQ(page.closeButton().isVisible(), !c.running);
        // Resuming is offered only after a finish that needs attention; a cancelled or failed
        // round leaves nothing but the close button.
        EXPECT_EQ(page.view->findChild<SecondaryButton*>(QStringLiteral("resumeButton"))->isVisible(), c.resume);
    }
}

TEST(ConflictBatchProgressViewTest, TheBarAdvancesEveryHalfSecondWhileRunningAndStopsTickingOnceFinished) {
    Page page;
    // Only the first file has a start time, so only it can move the bar as the clock advances.
    page.files({{"a", State::of(State::Case::resolving)}, {"b", State::of(State::Case::pending)}});
    page.view->show();
    // The bar counts in thousandths of the round, fine enough for a single half-second step to
    // show.
    EXPECT_EQ(page.bar().maximum(), 1000);
    EXPECT_EQ(page.bar().value(), 0);

    // Half of a minute on one of two files: a quarter of the round.
    page.clock.advance(30s);
    EXPECT_EQ(page.bar().value(), 250);
    page.clock.advance(250ms);
    // At 30.25 seconds the formula would give 252, so a value still at 250 shows that the bar was
    // not read again between beats.
    EXPECT_EQ(page.bar().value(), 250) << "re-read on the half-second beat only";
    page.clock.advance(250ms);
    // Now 30.5 of 60 seconds, or 0.508 of one file; halved for two files that is 0.254 of the
    // round, hence 254.
    EXPECT_EQ(page.bar().value(), 254);
    // Each beat leaves exactly one timer waiting. More than one would mean that the beats pile up.
    EXPECT_EQ(page.clock.pendingTimerCount(), 1u);

    page.progress.finish(Finish::cancelled);
    // Finishing has to take the waiting timer away at once, not let it run out on a page that no
    // longer moves.
    EXPECT_EQ(page.clock.pendingTimerCount(), 0u);
    EXPECT_FALSE(page.bar().isVisible());
    // Time passing after the finish must not start the beat again.
    page.clock.advance(10s);
    EXPECT_EQ(page.clock.pendingTimerCount(), 0u);

    // A new round starts the beat again.
    page.progress.setPhase(Phase{});
    EXPECT_EQ(page.clock.pendingTimerCount(), 1u);
}

TEST(ConflictBatchProgressViewTest, EachStateShowsItsIconStatusAndButtons) {
    // Shared by two kinds of row: a conflict that isn't about content, and a file marked deleted
    // that git still lists as conflicted.
    const std::vector<ConflictBatchRowStatus::Button> keepOrDelete{
        {Action::keep, QStringLiteral("conflict.batch.keepFile"), Tint::orange},
        {Action::remove, QStringLiteral("conflict.batch.deleteFile"), Tint::red}};
    const std::vector<ConflictBatchRowStatus::Button> review{
        {Action::review, QStringLiteral("conflict.batch.review"), Tint::orange}};
    const QString resolved = QStringLiteral("conflict.batch.state.resolved");
    struct Case {
        const char* name;
        State state;
        // Whether git still lists the conflict. It can overrule the recorded state: needsReview
        // without a conflict reads as resolved, and deleted with a conflict goes back to offering
        // keep or delete.
        bool isConflicted;
        QString icon;  // empty: the spinner
        Tint tint;
        QString statusKey;
        std::vector<ConflictBatchRowStatus::Button> buttons;
    };
    const Case cases[] = {
        {"pending", State::of(State::Case::pending), true, "circle.dotted", Tint::secondary,
         "conflict.batch.state.pending", {}},
        {"resolving", State::of(State::Case::resolving), true, "", Tint::secondary, "conflict.batch.state.resolving", {}},
        {"resolved", State::of(State::Case::resolved), false, "checkmark.circle.fill", Tint::green, resolved, {}},
        {"needs review", State::needsReview(needing(2)), true, "exclamationmark.triangle.fill", Tint::orange,
         "conflict.batch.state.needsReview", review},
        {"needs review, settled by hand", State::needsReview(needing(2)), false, "checkmark.circle.fill", Tint::green,
         resolved, {}},
        {"modify/delete", State::of(State::Case::notContentConflict), true, "exclamationmark.triangle.fill",
         Tint::orange, "conflict.batch.state.notContentConflict", keepOrDelete},
        {"modify/delete, settled by hand", State::of(State::Case::notContentConflict), false, "checkmark.circle.fill",
         Tint::green, resolved, {}},
        {"deleted", State::of(State::Case::deleted), false, "trash.fill", Tint::secondary,
         "conflict.batch.state.deleted", {}},
        {"marked deleted, still conflicted", State::of(State::Case::deleted), true, "exclamationmark.triangle.fill",
         Tint::orange, "conflict.batch.state.notContentConflict", keepOrDelete},
        {"cancelled", State::of(State::Case::cancelled), true, "xmark", Tint::secondary,
         "conflict.batch.state.cancelled", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on the state and the conflict flag alone, so the table needs no view, list or
        // clock.
        const auto status = ConflictBatchRowStatus::of(c.state, c.isConflicted);
        EXPECT_EQ(status.iconName, c.icon);
        // The spinner takes the place of the icon, so exactly one of the two is present; among
        // these rows only the resolving one has no icon.
        EXPECT_EQ(status.spinner, c.icon.isEmpty());
        EXPECT_EQ(status.iconTint, c.tint);
        EXPECT_EQ(status.statusKey, c.statusKey);
        EXPECT_EQ(status.statusTint, c.tint);
        EXPECT_EQ(status.buttons, c.buttons);
        // None of the table's states sets a tooltip; the failure further down is the one that
        // does.
        EXPECT_TRUE(status.statusToolTip.isEmpty());
    }
    // The number in the text is the manual count, 2, and not the 3 hunks in the summary.
    EXPECT_EQ(ConflictBatchRowStatus::of(State::needsReview(needing(2)), true).statusText,
              Localized(QStringLiteral("conflict.batch.state.needsReview"), 2));

    // A failure shows its own message, in red, with the whole of it as tooltip.
    const QString message = QStringLiteral("The model answered with something that is not a resolution");
    const auto failed = ConflictBatchRowStatus::of(State::failed(message), true);
    EXPECT_EQ(failed.iconName, QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(failed.statusTint, Tint::red);
    EXPECT_EQ(failed.statusText, message);
    EXPECT_EQ(failed.statusToolTip, message);
    // A failed file offers no button in its row even though it is still conflicted.
    EXPECT_TRUE(failed.buttons.empty());
}

// Clicks real positions in the list and checks that each button raises its own signal with the
// file of its own row.
TEST(ConflictBatchProgressViewTest, RowButtonsReachTheirCallbacksWithTheirFile) {
    Page page;
    page.files({{"src/review.c", State::needsReview(needing(1))},
                {"gone.txt", State::of(State::Case::notContentConflict)},
                {"done.txt", State::of(State::Case::resolved)}});
    page.progress.finish(Finish::needsAttention);
    // Names the two files that still have a conflict. A needsReview or notContentConflict row
    // outside this list would read as resolved and have no button to click.
    page.view->setConflictedPaths({"src/review.c", "gone.txt"});
    page.show();

    // The third row is resolved, so asking for its review button has to give an empty rectangle.
    EXPECT_TRUE(page.view->buttonRect(2, Action::review).isEmpty());
    page.click(0, Action::review);
    page.click(1, Action::keep);
    page.click(1, Action::remove);
    // One entry per click, in click order. The keep and delete buttons share a row, so this also
    // shows that their areas are told apart.
    EXPECT_EQ(page.calls, (std::vector<std::string>{"open:src/review.c", "keep:gone.txt", "delete:gone.txt"}));

    // Each row's tooltip is its path.
    EXPECT_EQ(page.view->rows().data(page.view->rows().index(0), Qt::ToolTipRole).toString(),
              QStringLiteral("src/review.c"));
}

// The host marks the row deleted, then runs the delete; when the delete
// fails git still lists the conflict and the row must not read deleted.
TEST(ConflictBatchProgressViewTest, AFailedDeleteDoesNotReadDeleted) {
    Page page;
    page.files({{"gone.txt", State::of(State::Case::notContentConflict)}});
    page.progress.finish(Finish::needsAttention);
    page.view->setConflictedPaths({"gone.txt"});
    page.show();

    // The click only raises the request. Nothing in the progress changes until the test, acting as
    // the host, marks the file below.
    page.click(0, Action::remove);
    ASSERT_EQ(page.calls, (std::vector<std::string>{"delete:gone.txt"}));
    page.progress.markDeleted("gone.txt");
    // The delete failed: the conflict is still there.
    page.view->setConflictedPaths({"gone.txt"});
    auto status = page.view->rows().status(0);
    // State deleted together with a listed conflict falls back to the status of a conflict that
    // isn't about content, which brings the keep and delete buttons back.
    EXPECT_NE(status.statusKey, QStringLiteral("conflict.batch.state.deleted"));
    EXPECT_FALSE(page.view->buttonRect(0, Action::remove).isEmpty()) << "the user can try again";

    // A delete that went through leaves no conflict behind.
    page.view->setConflictedPaths({});
    // Read again because the earlier status was taken before the list of conflicts changed. The
    // state itself is still the deleted one from markDeleted(); only the missing conflict makes it
    // show.
    status = page.view->rows().status(0);
    EXPECT_EQ(status.statusKey, QStringLiteral("conflict.batch.state.deleted"));
    EXPECT_TRUE(page.view->buttonRect(0, Action::remove).isEmpty());
}

// The same key means two things depending on the phase, and in both it only sends a request.
TEST(ConflictBatchProgressViewTest, EscapeCancelsWhileRunningThenCloses) {
    Page page;
    page.files({{"a", State::of(State::Case::resolving)}});
    page.show();
    QTest::keyClick(page.view.get(), Qt::Key_Escape);
    EXPECT_EQ(page.calls, (std::vector<std::string>{"cancel"}));

    // The page did not finish by itself when cancel was requested; the test finishes the round in
    // the host's place. From then on Escape adds "close" and no second "cancel".
    page.progress.finish(Finish::cancelled);
    QTest::keyClick(page.view.get(), Qt::Key_Escape);
    EXPECT_EQ(page.calls, (std::vector<std::string>{"cancel", "close"}));
}

}  // namespace conflict_batch_progress_view_tests
