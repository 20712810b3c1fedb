// The commit composer on screen (offscreen platform) over the scripted engine
// and a fake generator: which controls act when, the keys from the lists and
// from the fields, the operation buttons and the verbosity slider.
#include "Features/WorkingTree/CommitSectionView.h"

#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/ConflictManager.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/BlockingCall.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/RainbowStroke.h"
#include "DesignSystem/ShimmeringSkeletonLines.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Features/WorkingTree/CommitSectionViewModel.h"
#include "Features/WorkingTree/CommitVerbosityPopover.h"
#include "Support/FakeCommitMessageGenerator.h"
#include "Support/NamedChild.h"
#include "Support/SessionWorld.h"
#include "Support/TaskWait.h"
#include "Support/WindowClick.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace commit_section_view_tests {

using namespace nemora;
using kelvane::ConflictOperation;
using kelvane::GitChangeType;
using kelvane::WorkingTreeFile;
using Protocol = kelvane::GitRepositoryProtocol;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

// The composer in a shown, active window beside a focusable stand-in for the
// file lists; the window is the keys' scope, as the screen is.
struct Composer : nemora::testing::SessionWorld {
    // Shared between the fixture and the model, so a test can hold, release and inspect the same
    // generator the model calls.
    std::shared_ptr<nemora::testing::FakeCommitMessageGenerator> generator =
        std::make_shared<nemora::testing::FakeCommitMessageGenerator>();
    // Lives in this fixture's own folder, so settings stored by one Composer do not reach another.
    // It is declared ahead of settings, which is constructed from it.
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    AppSettings settings{defaults};
    // Built in the constructor body, once the session, generator and settings it takes exist, and
    // reset by hand in the destructor, after the window.
    std::unique_ptr<CommitSectionViewModel> model;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Both raw pointers belong to the window's widget tree and dangle once the window is reset.
    QPushButton* list = nullptr;
    CommitSectionView* view = nullptr;
    // Scripted git calls run on a worker thread, so the commit answer appends under this lock.
    // Tests read the list without it, which holds only after settled() has returned or when no
    // commit was started.
    std::mutex commitsMutex;
    std::vector<std::string> commits;
    // Off for a test that ends git work only once everything here is gone.
    bool settlesTasksOnExit = true;

    Composer() {
        // The verbosity goes in as a callback, so the model gets the setting as it stands at the
        // time of the call, not the value at construction.
        model = std::make_unique<CommitSectionViewModel>(session, generator,
                                                         [this] { return settings.commitMessageVerbosity(); }, clock);
        // Records the message in place of a real commit. The answer captures this fixture, so no
        // commit may still be running once the commits list is destroyed.
        fake->on(&Protocol::commit).answers([this](const std::string& message) {
            std::lock_guard lock(commitsMutex);
            commits.push_back(message);
        });
        fake->on(&Protocol::getRawStagedDiff).returns("diff --git a/a.txt b/a.txt\n+new\n");
        // Installed before the view is built, so nothing the view reports can come ahead of the
        // reporter.
        ViewEnvironment::of(window.get()).setAnalyticsReporter(analytics);
        auto* layout = new QVBoxLayout(window.get());
        list = new QPushButton(QStringLiteral("list"), window.get());
        view = new CommitSectionView(*model, settings, clock, window.get(), window.get());
        layout->addWidget(list);
        layout->addWidget(view);
        window->resize(520, 360);
        window->show();
        window->activateWindow();
        // Focus and key handling depend on an active window, so each test starts only after the
        // window system has confirmed the activation.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Teardown runs from the user inwards: the window holds the view built on the model, and the
    // model is built on the session. Doing it here rather than leaving it to member destruction
    // matters, because commits and its mutex are declared late and would go first, while a worker
    // might still append to them.
    ~Composer() {
        window.reset();
        model.reset();
        session.shutdown();
        // Leaving early skips the wait for the pool. A test whose git call is still blocked needs
        // this, or the destructor would wait for a call that cannot end yet.
        if (!settlesTasksOnExit) return;
        // Tasks the buttons started end here, while their error reporter lives.
        for (int round = 0; round < 3; ++round) {
            // Waiting finishes the worker jobs, and draining then runs what they posted back,
            // which may start another job. Repeating the pair lets short chains, such as a commit
            // followed by a push, run out.
            blockingCallPool().waitForDone();
            drainEvents();
        }
    }

    // Replaces the whole status rather than adding to it, so an empty list means nothing is
    // staged. Each path gets a modification on one side and none on the other. The reload is
    // awaited, so the buttons can be checked after the call.
    void staged(const std::vector<std::string>& paths) {
        kelvane::WorkingTreeStatus::Files status;
        for (const auto& p : paths) status.insertOrAssign(p, WorkingTreeFile(p, GitChangeType::modified(), std::nullopt));
        fake->on(&Protocol::getWorkingTreeStatus).returns(kelvane::WorkingTreeStatus(std::move(status)));
        waitForTask(session.context().workingTreeManager().loadWorkingTree());
    }

    // Puts the repository into a stopped operation, or out of one with nullopt. The flag is set
    // only after the refresh has finished, so that nothing the refresh does can replace the value
    // the test asked for.
    void operation(std::optional<ConflictOperation> operation, bool canContinue) {
        fake->on(&Protocol::conflictOperation).returns(operation);
        auto& conflicts = session.context().conflictManager();
        waitForTask(conflicts.refreshConflictState());
        conflicts.setCanContinue(canContinue);
    }

    // Sends a full press and release straight to the target, then drains the event queue so that
    // queued reactions have run before the caller checks anything.
    static void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(target, key, modifiers);
        drainEvents();
    }

    // "operation/source" of every git operation started, in order.
    std::vector<std::string> started() const {
        // Rebuilt from the analytics log at each call. A property missing from an event becomes an
        // empty string, so a commit without a source would read "commit/" and fail the comparison
        // visibly.
        std::vector<std::string> result;
        for (const auto& event : analytics.events()) {
            if (event.name != QStringLiteral("git_operation_started")) continue;
            const auto text = [&](const char* key) {
                const auto value = event.properties.value(QString::fromLatin1(key));
                return value ? value->primitiveValue().toString().toStdString() : std::string();
            };
            result.push_back(text("operation") + "/" + text("source"));
        }
        return result;
    }

    // At least `operations` git operations started, and every one started has ended.
    bool settled(std::size_t operations) {
        // Both conditions are needed. Equal counts alone would hold at once with zero started and
        // zero ended, or in the gap between a commit and its push. With settled(3) after one
        // earlier commit, the end of the second commit gives 2 started and 2 ended, yet the wait
        // goes on until the push has started and ended too.
        const bool ended = processEventsUntil([&] {
            const auto ends = analytics.count("git_operation_completed") + analytics.count("git_operation_failed");
            return started().size() >= operations && static_cast<std::size_t>(ends) == started().size();
        });
        // The end event may come before the last queued updates, so these are run before the
        // caller looks at the model or the widgets.
        drainEvents();
        return ended;
    }
};

}  // namespace

// Runs the four combinations of title and staged files. Compose needs only a staged file, while
// commit needs a title as well.
TEST(CommitSectionViewTest, CommitAndComposeActOnlyWithATitleAndStagedFiles) {
    struct Case {
        QString title;
        bool hasStaged;
        bool canCompose, canCommit;
    };
    const Case cases[] = {
        {"", false, false, false},
        {"Fix parser", false, false, false},
        {"", true, true, false},
        {"Fix parser", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString() + (c.hasStaged ? " staged" : " nothing staged"));
        // A fresh composer for each row keeps the recorded commits and the analytics log from
        // carrying over.
        Composer w;
        w.staged(c.hasStaged ? std::vector<std::string>{"a.txt"} : std::vector<std::string>{});
        w.model->setCommitMessage(c.title);
        EXPECT_EQ(w.view->findChild<PrimaryButton*>(QStringLiteral("composeButton"))->isEnabled(), c.canCompose);
        EXPECT_EQ(w.view->findChild<PrimaryButton*>(QStringLiteral("commitButton"))->isEnabled(), c.canCommit);

        w.list->setFocus();
        // With commit unavailable, each route to it is tried in turn: the click, Ctrl+V,
        // Ctrl+Shift+V from the list, and Ctrl+Shift+Return from the title field.
        if (!c.canCommit) {
            EXPECT_TRUE(
                nemora::testing::clickThroughWindow(w.view->findChild<PrimaryButton*>(QStringLiteral("commitButton"))));
            Composer::press(w.list, Qt::Key_V, Qt::ControlModifier);
            Composer::press(w.list, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
            Composer::press(w.view->findChild<QLineEdit*>(QStringLiteral("titleField")), Qt::Key_Return,
                            Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_TRUE(w.commits.empty());
            // Stricter than the check on commits: an operation that had started but not yet
            // reached git would show up here.
            EXPECT_TRUE(w.started().empty());
            EXPECT_EQ(w.model->commitMessage(), c.title);
            continue;
        }
        // Outside the fields Ctrl+V is the commit button's own key.
        Composer::press(w.list, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(w.settled(1));
        EXPECT_EQ(w.commits, std::vector<std::string>{"Fix parser"});
        // The key acts through the button, so the source is "button". "keyboard_shortcut" is what
        // Ctrl+Shift+Return from a field reports.
        EXPECT_EQ(w.started(), std::vector<std::string>{"commit/button"});
    }
}

TEST(CommitSectionViewTest, HoldingCtrlShiftOffersCommitAndPushButAClickCommitsOnly) {
    Composer w;
    w.staged({"a.txt"});
    w.model->setCommitMessage("First");
    const QString commitTitle = Localized(QStringLiteral("workingTree.commitSection.commit"));
    const QString pushTitle = Localized(QStringLiteral("workingTree.commitSection.commitAndPush"));
    EXPECT_EQ(w.view->findChild<PrimaryButton*>(QStringLiteral("commitButton"))->title(), commitTitle);

    w.list->setFocus();
    // Pressed without a release, so the keys stay held while the title is read and the button
    // clicked. Each event carries the modifiers as they stand with that key down.
    QTest::keyPress(w.list, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(w.list, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.view->findChild<PrimaryButton*>(QStringLiteral("commitButton"))->title(), pushTitle);
    EXPECT_TRUE(nemora::testing::clickThroughWindow(w.view->findChild<PrimaryButton*>(QStringLiteral("commitButton"))));
    ASSERT_TRUE(w.settled(1));
    // The title offers a push at this moment, but the mouse click must start a commit and nothing
    // else.
    EXPECT_EQ(w.started(), std::vector<std::string>{"commit/button"});
    // Shift goes up first with Ctrl still held, which shows that Ctrl alone is not enough to keep
    // the push title.
    QTest::keyRelease(w.list, Qt::Key_Shift, Qt::ControlModifier);
    EXPECT_EQ(w.view->findChild<PrimaryButton*>(QStringLiteral("commitButton"))->title(), commitTitle);
    QTest::keyRelease(w.list, Qt::Key_Control, Qt::NoModifier);

    // From the fields: Ctrl+Shift+Return commits and pushes, Ctrl+Return commits.
    w.model->setCommitMessage("Second");
    w.view->findChild<QLineEdit*>(QStringLiteral("titleField"))->setFocus();
    Composer::press(w.view->findChild<QLineEdit*>(QStringLiteral("titleField")), Qt::Key_Return,
                    Qt::ControlModifier | Qt::ShiftModifier);
    // Counts are cumulative: one commit from the click, then this commit and its push make three.
    ASSERT_TRUE(w.settled(3));
    w.model->setCommitMessage("Third");
    w.view->findChild<QPlainTextEdit*>(QStringLiteral("bodyField"))->setFocus();
    Composer::press(w.view->findChild<QPlainTextEdit*>(QStringLiteral("bodyField")), Qt::Key_Return,
                    Qt::ControlModifier);
    ASSERT_TRUE(w.settled(4));
    // Ctrl+Shift+Return reports both its steps as keyboard_shortcut, while plain Ctrl+Return
    // reports like the button.
    EXPECT_EQ(w.started(), (std::vector<std::string>{"commit/button", "commit/keyboard_shortcut",
                                                     "push/keyboard_shortcut", "commit/button"}));
    EXPECT_EQ(w.commits, (std::vector<std::string>{"First", "Second", "Third"}));
    // No line break went into the body.
    EXPECT_EQ(w.model->commitBody(), "");
}

// Ctrl+C and Ctrl+V mean compose and commit elsewhere in the window, but a focused text field must
// keep them for the clipboard.
TEST(CommitSectionViewTest, InTheFieldsCopyAndPasteKeysOnlyCopyAndPaste) {
    Composer w;
    // A staged file, with the title typed below, makes both compose and commit possible, so a key
    // that leaked out of a field would leave a trace.
    w.staged({"a.txt"});
    QLineEdit* title = w.view->findChild<QLineEdit*>(QStringLiteral("titleField"));
    QPlainTextEdit* body = w.view->findChild<QPlainTextEdit*>(QStringLiteral("bodyField"));
    title->setFocus();
    QTest::keyClicks(title, "Fix");
    body->setFocus();
    QTest::keyClicks(body, "Body");
    EXPECT_EQ(w.model->commitMessage(), "Fix");
    EXPECT_EQ(w.model->commitBody(), "Body");

    title->setFocus();
    Composer::press(title, Qt::Key_A, Qt::ControlModifier);
    Composer::press(title, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Fix");
    // Drops the selection and moves to the end, so that pasting appends instead of replacing. Two
    // pastes of "Fix" then turn "Fix" into "FixFixFix".
    Composer::press(title, Qt::Key_End, Qt::NoModifier);
    Composer::press(title, Qt::Key_V, Qt::ControlModifier);
    Composer::press(title, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    body->setFocus();
    // Nothing is selected in the body, so this copy leaves "Fix" on the clipboard and the two
    // pastes give "BodyFixFix".
    Composer::press(body, Qt::Key_C, Qt::ControlModifier);
    Composer::press(body, Qt::Key_V, Qt::ControlModifier);
    Composer::press(body, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    drainEvents();

    EXPECT_EQ(w.model->commitMessage(), "FixFixFix");
    EXPECT_EQ(w.model->commitBody(), "BodyFixFix");
    EXPECT_TRUE(w.generator->requests.empty());
    EXPECT_TRUE(w.commits.empty());
    EXPECT_TRUE(w.started().empty());

    // The same Ctrl+C outside the fields composes.
    w.list->setFocus();
    // The counterpart to the empty checks above: with the same files and title the key does
    // compose, so those checks did not pass merely because composing was unavailable.
    Composer::press(w.list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(processEventsUntil([&] { return w.generator->requests.size() == 1; }));
}

TEST(CommitSectionViewTest, WhileGeneratingComposeIsOffAndTheSkeletonsWait) {
    Composer w;
    w.staged({"a.txt"});
    const QString placeholder = Localized(QStringLiteral("workingTree.commitSection.messagePlaceholder"));
    EXPECT_EQ(w.view->findChild<QLineEdit*>(QStringLiteral("titleField"))->placeholderText(), placeholder);
    EXPECT_FALSE(w.view->findChild<ShimmeringSkeletonLines*>(QStringLiteral("titleSkeleton"))->isVisible());
    EXPECT_FALSE(w.view->findChild<RainbowStroke*>(QStringLiteral("composeStroke"))->isAnimating());

    // Stops the generator in the middle of a request, so the waiting state lasts long enough to be
    // examined.
    w.generator->hold();
    EXPECT_TRUE(
        nemora::testing::clickThroughWindow(w.view->findChild<PrimaryButton*>(QStringLiteral("composeButton"))));
    // The request has to have reached the generator first; before that, the checks below could run
    // too early.
    ASSERT_TRUE(processEventsUntil([&] { return w.generator->isHeld(); }));
    EXPECT_FALSE(w.view->findChild<PrimaryButton*>(QStringLiteral("composeButton"))->isEnabled());
    EXPECT_EQ(w.view->findChild<PrimaryButton*>(QStringLiteral("composeButton"))->title(),
              Localized(QStringLiteral("workingTree.commitSection.composing")));
    EXPECT_TRUE(w.view->findChild<RainbowStroke*>(QStringLiteral("composeStroke"))->isAnimating());
    EXPECT_TRUE(w.view->findChild<ShimmeringSkeletonLines*>(QStringLiteral("titleSkeleton"))->isVisible());
    EXPECT_TRUE(w.view->findChild<ShimmeringSkeletonLines*>(QStringLiteral("bodySkeleton"))->isVisible());
    // The placeholder is cleared while the skeleton stands in its place, so the two are not shown
    // over each other.
    EXPECT_TRUE(w.view->findChild<QLineEdit*>(QStringLiteral("titleField"))->placeholderText().isEmpty());

    // Typing ends the title's wait, not the body's.
    w.view->findChild<QLineEdit*>(QStringLiteral("titleField"))->setFocus();
    QTest::keyClicks(w.view->findChild<QLineEdit*>(QStringLiteral("titleField")), "Mine");
    EXPECT_FALSE(w.view->findChild<ShimmeringSkeletonLines*>(QStringLiteral("titleSkeleton"))->isVisible());
    EXPECT_TRUE(w.view->findChild<ShimmeringSkeletonLines*>(QStringLiteral("bodySkeleton"))->isVisible());

    w.generator->release();
    // Release only lets the generator go on. The model finishes later through the event loop, so
    // the stroke and skeletons are checked after it stops responding.
    ASSERT_TRUE(processEventsUntil([&] { return !w.model->isResponding(); }));
    EXPECT_FALSE(w.view->findChild<RainbowStroke*>(QStringLiteral("composeStroke"))->isAnimating());
    EXPECT_FALSE(w.view->findChild<ShimmeringSkeletonLines*>(QStringLiteral("bodySkeleton"))->isVisible());
    EXPECT_EQ(w.analytics.count("commit_message_generation_started"), 1);
}

TEST(CommitSectionViewTest, TheBarShowsTheStepsTheOperationAllows) {
    struct Case {
        const char* name;
        std::optional<ConflictOperation> operation;
        bool canContinue;
        std::vector<std::string> staged;
        bool skip, showsContinue, continueEnabled;
        bool batchOffersContinue = false;
    };
    // Continue depends on more than the flag. A ready rebase with a staged file shows it enabled,
    // but the same rebase with nothing staged offers skip instead. A merge that is not ready keeps
    // continue visible but disabled, and has no skip.
    const Case cases[] = {
        {"cherry-pick with conflicts", ConflictOperation::cherryPick, false, {}, true, false, false},
        {"revert with conflicts", ConflictOperation::revert, false, {"a.txt"}, true, false, false},
        {"rebase ready", ConflictOperation::rebase, true, {"a.txt"}, false, true, true},
        {"rebase step left empty", ConflictOperation::rebase, true, {}, true, false, false},
        {"merge not ready", ConflictOperation::merge, false, {"a.txt"}, false, true, false},
        // The batch sheet's own continue stands in for the bar's.
        {"rebase ready, batch sheet offers continue", ConflictOperation::rebase, true, {"a.txt"}, false, false, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Composer w;
        w.staged(c.staged);
        w.operation(c.operation, c.canContinue);
        // Declared after the composer, so it is destroyed first. The UI state is given its address
        // and must be cleared before the end of the loop body.
        ConflictBatchResolveProgress batch;
        if (c.batchOffersContinue) {
            batch.finish(ConflictBatchResolveProgress::Finish::needsAttention);
            w.session.uiState().setBatchResolve(&batch);
            drainEvents();
        }
        CommitSectionView& v = *w.view;
        // isHidden() reads the widget's own flag, so the answer does not depend on whether its
        // parents are on screen.
        EXPECT_TRUE(v.findChild<PrimaryButton*>(QStringLiteral("commitButton"))->isHidden());
        EXPECT_TRUE(v.findChild<PrimaryButton*>(QStringLiteral("composeButton"))->isHidden());
        EXPECT_TRUE(v.findChild<SecondaryButton*>(QStringLiteral("verbosityButton"))->isHidden());
        EXPECT_EQ(!v.findChild<PrimaryButton*>(QStringLiteral("skipButton"))->isHidden(), c.skip);
        const auto& continueButton = nemora::testing::namedChild<PrimaryButton>(v, QStringLiteral("continueButton"));
        EXPECT_EQ(!continueButton.isHidden(), c.showsContinue);
        // The enabled state is compared only when the button is shown; in the other rows the false
        // in the table carries no meaning.
        if (c.showsContinue) {
            EXPECT_EQ(continueButton.isEnabled(), c.continueEnabled);
        }
        EXPECT_FALSE(v.findChild<PrimaryButton*>(QStringLiteral("abortButton"))->isHidden());
        // Every row names an operation, which the dereference relies on.
        EXPECT_EQ(v.findChild<PrimaryButton*>(QStringLiteral("abortButton"))->title(),
                  Localized(CommitSectionViewModel::abortButtonTitle(*c.operation)));

        // The commit keys are off while an operation is stopped.
        w.model->setCommitMessage("Title");
        w.list->setFocus();
        Composer::press(w.list, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(w.commits.empty());
        EXPECT_TRUE(nemora::testing::clickThroughWindow(v.findChild<PrimaryButton*>(QStringLiteral("abortButton"))));
        EXPECT_TRUE(w.settled(1));
        // Exactly one operation, the abort, which also proves that the earlier Ctrl+V started
        // nothing.
        EXPECT_EQ(w.started().size(), 1u);

        // Takes back the pointer to the local batch, then ends the operation, after which the bar
        // must return to its commit button.
        w.session.uiState().setBatchResolve(nullptr);
        w.operation(std::nullopt, false);
        EXPECT_FALSE(v.findChild<PrimaryButton*>(QStringLiteral("commitButton"))->isHidden());
        EXPECT_TRUE(v.findChild<PrimaryButton*>(QStringLiteral("abortButton"))->isHidden());
    }
}

// The composer, its model, the session and their error reporter all go while
// an abort still runs in git; the step ends afterwards, as cancelled, and must
// report to none of them.
TEST(CommitSectionViewTest, AStepEndingAfterTheComposerAndItsReporterAreGoneReportsNowhere) {
    std::promise<void> release;
    // A shared future can be copied into the scripted answer, which a plain future could not.
    const std::shared_future<void> released = release.get_future().share();
    // Held by shared pointer, so the answer running on the worker owns the flag too and needs
    // nothing from the composer.
    const auto entered = std::make_shared<std::atomic<bool>>(false);
    auto w = std::make_unique<Composer>();
    w->operation(ConflictOperation::merge, false);
    // Blocks the worker inside git until the test releases it. The captures leave out the
    // composer, because it will be gone when the wait ends.
    w->fake->on(&Protocol::abortOperation).answers([released, entered] {
        entered->store(true);
        released.wait();
    });
    // Pressed as a user would: through the window's hit test.
    QWidget* abort = w->view->findChild<PrimaryButton*>(QStringLiteral("abortButton"));
    const QPoint centre = abort->rect().center();
    // childAt() returns the deepest widget at the point, which may be a child inside the button,
    // so a descendant counts as a hit as well.
    QWidget* hit = abort->window()->childAt(abort->mapTo(abort->window(), centre));
    ASSERT_TRUE(hit == abort || abort->isAncestorOf(hit));
    QTest::mouseClick(abort, Qt::LeftButton, {}, centre);
    // A plain expectation, so that a failure still runs on to the release. Returning here would
    // destroy the composer with its settling still on, and it could wait forever for an abort
    // nobody had let go.
    EXPECT_TRUE(processEventsUntil([&] { return entered->load(); }));

    // Must come before the reset: otherwise the destructor would wait for the pool while the pool
    // waits for the release below.
    w->settlesTasksOnExit = false;
    w.reset();
    release.set_value();
    for (int round = 0; round < 3; ++round) {
        // The settling the destructor skipped is done here, so a late report to a destroyed object
        // would happen inside this test.
        blockingCallPool().waitForDone();
        drainEvents();
    }
}

TEST(CommitSectionViewTest, TheSliderStoresEachStepAndReportsOnceWhenReleased) {
    Composer w;
    w.settings.setCommitMessageVerbosity(2);
    EXPECT_EQ(w.view->findChild<SecondaryButton*>(QStringLiteral("verbosityButton"))->iconName(),
              CommitSectionView::verbosityIcon(2));
    EXPECT_TRUE(
        nemora::testing::clickThroughWindow(w.view->findChild<SecondaryButton*>(QStringLiteral("verbosityButton"))));
    CommitVerbosityPopover* popover = w.view->verbosityPopover();
    ASSERT_TRUE(popover->isVisible());
    QSlider* slider = &nemora::testing::namedChild<QSlider>(popover, QStringLiteral("verbositySlider"));
    EXPECT_EQ(slider->value(), 2);

    // Stands in for a drag: Qt treats the slider as held until setSliderDown(false), which emits
    // the release signal. In between, the new value is stored at once, but the report waits and
    // the popover stays open.
    slider->setSliderDown(true);
    slider->setValue(3);
    EXPECT_EQ(w.settings.commitMessageVerbosity(), 3);
    EXPECT_EQ(w.analytics.count("commit_verbosity_changed"), 0);
    EXPECT_TRUE(popover->isVisible());
    slider->setSliderDown(false);
    EXPECT_EQ(w.analytics.count("commit_verbosity_changed"), 1);
    EXPECT_FALSE(popover->isVisible());

    // The icon's needle follows the level.
    for (int level : {1, 2, 3}) {
        // Changed through the settings and not the slider, so the button has to follow the stored
        // value itself.
        w.settings.setCommitMessageVerbosity(level);
        EXPECT_EQ(w.view->findChild<SecondaryButton*>(QStringLiteral("verbosityButton"))->iconName(),
                  CommitSectionView::verbosityIcon(level));
    }
    // The loop compares the button only with verbosityIcon(), and would pass even if that gave one
    // name for every level. Literal names for levels 1 and 3 pin down the two ends.
    EXPECT_EQ(CommitSectionView::verbosityIcon(1), "gauge.with.dots.needle.0percent");
    EXPECT_EQ(CommitSectionView::verbosityIcon(3), "gauge.with.dots.needle.100percent");
}

}  // namespace commit_section_view_tests
