// The working-tree screen on screen (offscreen platform) over the scripted
// engine: Escape, the arrow jumps between the lists, showing and hiding,
// the modify/delete question and the panes while a batch resolution runs.
#include "Features/WorkingTree/WorkingTreeView.h"

#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/BlockingCall.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "Features/WorkingTree/CommitSectionView.h"
#include "Features/WorkingTree/CommitSectionViewModel.h"
#include "Features/WorkingTree/FileListPanel.h"
#include "Features/WorkingTree/ListHeader.h"
#include "Features/WorkingTree/StagedFilesListView.h"
#include "Features/WorkingTree/UnstagedFilesListView.h"
#include "Features/WorkingTree/WorkingTreeHeader.h"
#include "Features/WorkingTree/WorkingTreeWorld.h"
#include <kelvane/GitCommand/GitError.h>
#include "Support/FakeCommitMessageGenerator.h"
#include "Support/NamedChild.h"
#include "Support/RecordingFileOpener.h"
#include "Support/WindowClick.h"

#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace working_tree_view_tests {

using namespace nemora;
using kelvane::GitChangeType;
using kelvane::WorkingTreeFile;
using nemora::testing::changed;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::stagedFile;
using nemora::testing::waitForTask;
using Protocol = kelvane::GitRepositoryProtocol;
using Rows = WorkingTreeViewModel::RowSet;

namespace {

// The screen over the scripted engine with the real composer, shown in an
// active window.
struct Screen {
    // Replaces the model of the test world with one that owns a real composer, then loads the
    // files before building the view over it. The window must be active, because the tests check
    // keyboard focus and send keys.
    explicit Screen(const std::vector<WorkingTreeFile>& files) {
        w.fake->on(&Protocol::getStashes).returns({});
        // The sync is dropped before the model it was set up with, and both are gone before the
        // new model is built on the same session.
        w.sync.reset();
        w.model.reset();
        auto made = std::make_unique<CommitSectionViewModel>(w.session, generator, [] { return 2; }, w.clock);
        // The raw pointer is taken before ownership moves into the model on the next lines. It
        // stays valid only as long as that model lives.
        composer = made.get();
        w.model = std::make_unique<WorkingTreeViewModel>(w.session, std::move(made));
        w.workingTree(files);
        view = std::make_unique<WorkingTreeView>(*w.model, composer, w.session, settings, opener, w.clock);
        view->resize(420, 720);
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        // Showing the view starts a load of its own; waiting for it here means each test begins
        // with an idle coordinator.
        settle();
    }
    // The view holds a reference to the model, so it goes first, then the model, and the session
    // is shut down last.
    ~Screen() {
        view.reset();
        w.model.reset();
        w.session.shutdown();
        // Tasks the panes started end here, while their error reporter lives.
        for (int round = 0; round < 3; ++round) {
            // Finished pool work can queue events, and handling those can start more pool work.
            // One pass may therefore leave something behind, so waiting and draining alternate for
            // three rounds.
            blockingCallPool().waitForDone();
            drainEvents();
        }
    }

    // Waits for the coordinator to become idle, then runs the queued events so that widgets have
    // caught up with the model before the next check.
    void settle() {
        EXPECT_TRUE(processEventsUntil([&] { return !w.model->coordinator().isBusy(); }));
        drainEvents();
    }

    // Drains events after the key, so focus changes and queued signals have been handled when the
    // caller checks the result.
    static void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(target, key, modifiers);
        drainEvents();
    }

    UnstagedFilesListView& unstagedList() const {
        return nemora::testing::namedChild<UnstagedFilesListView>(view.get(), QStringLiteral("unstagedList"));
    }
    StagedFilesListView& stagedList() const {
        return nemora::testing::namedChild<StagedFilesListView>(view.get(), QStringLiteral("stagedList"));
    }
    // The two lists are built differently: the unstaged one contains a panel, while the staged one
    // is itself a panel. These two accessors hide that, and the tests send keys to the panel in
    // both cases.
    FileListPanel& unstaged() const { return *unstagedList().panel(); }
    FileListPanel& staged() const { return stagedList(); }

    // Members are destroyed in reverse order, so the world must come first: the defaults live in
    // its folder, the settings use the defaults, and the view declared last uses nearly all of
    // them.
    nemora::testing::WorkingTreeWorld w;
    std::shared_ptr<nemora::testing::FakeCommitMessageGenerator> generator =
        std::make_shared<nemora::testing::FakeCommitMessageGenerator>();
    UserDefaults defaults{w.folder.filePath(QStringLiteral("defaults.json"))};
    AppSettings settings{defaults};
    nemora::testing::RecordingFileOpener opener;
    // Not owned here: the composer belongs to the model inside the world.
    CommitSectionViewModel* composer = nullptr;
    std::unique_ptr<WorkingTreeView> view;
};

}  // namespace

// Escape works in two steps: with rows selected it only clears them, and only a press with nothing
// selected hides the screen. A third press must not bring anything back.
TEST(WorkingTreeViewTest, EscapeClearsTheSelectionFirstThenHidesTheScreen) {
    Screen s({changed("a.txt"), stagedFile("s.txt")});
    RepositoryUIState& ui = s.w.session.uiState();
    // The view was shown directly by the fixture, so the flag that Escape turns off has to be set
    // by hand.
    ui.setShowWorkingTreeView(true);
    s.w.model->setSelectedStagedRows({"s.txt::staged"});
    s.staged().setFocus();

    Screen::press(&s.staged(), Qt::Key_Escape);
    EXPECT_FALSE(s.w.model->hasSelectedRows());
    EXPECT_TRUE(ui.showWorkingTreeView());
    Screen::press(&s.staged(), Qt::Key_Escape);
    EXPECT_FALSE(ui.showWorkingTreeView());
    // Already hidden and nothing selected: nothing changes.
    Screen::press(&s.staged(), Qt::Key_Escape);
    EXPECT_FALSE(ui.showWorkingTreeView());
    EXPECT_FALSE(s.w.model->hasSelectedRows());
}

// Down on the last unstaged row jumps to the first staged one, here from b.txt to s.txt, and Up on
// that row returns to b.txt. Selection and focus must move together. With no staged rows, Down
// leaves both where they are.
TEST(WorkingTreeViewTest, TheArrowsMoveFocusAndSelectionAcrossTheListsOnlyWhenTheOtherHasRows) {
    {
        Screen s({changed("a.txt"), changed("b.txt"), stagedFile("s.txt"), stagedFile("t.txt")});
        // The test does not set the focus itself; it waits for the screen to give it to the
        // unstaged list.
        EXPECT_TRUE(processEventsUntil([&] { return s.unstaged().hasFocus(); }));
        s.w.model->setSelectedUnstagedRows({"b.txt::unstaged"});
        Screen::press(&s.unstaged(), Qt::Key_Down);
        EXPECT_EQ(s.w.model->selectedUnstagedRows(), Rows{});
        EXPECT_EQ(s.w.model->selectedStagedRows(), Rows{"s.txt::staged"});
        EXPECT_TRUE(s.staged().hasFocus());

        Screen::press(&s.staged(), Qt::Key_Up);
        EXPECT_EQ(s.w.model->selectedUnstagedRows(), Rows{"b.txt::unstaged"});
        EXPECT_EQ(s.w.model->selectedStagedRows(), Rows{});
        EXPECT_TRUE(s.unstaged().hasFocus());
    }
    {
        Screen s({changed("a.txt"), changed("b.txt")});
        EXPECT_TRUE(processEventsUntil([&] { return s.unstaged().hasFocus(); }));
        // The same start as above, but without staged files. Losing the selection or the focus
        // here would leave the user in a list without rows.
        s.w.model->setSelectedUnstagedRows({"b.txt::unstaged"});
        Screen::press(&s.unstaged(), Qt::Key_Down);
        EXPECT_EQ(s.w.model->selectedUnstagedRows(), Rows{"b.txt::unstaged"});
        EXPECT_TRUE(s.unstaged().hasFocus());
    }
}

// Hiding drops the selection in both lists at once, and showing again triggers a new load that
// must not restore it.
TEST(WorkingTreeViewTest, ShowingLoadsAndCountsAndHidingClearsBothSelections) {
    Screen s({changed("a.txt"), stagedFile("s.txt")});
    // The constructor has already let the first load finish, so any higher number later comes from
    // showing the screen again.
    const auto loads = s.w.fake->callCount(&Protocol::getWorkingTreeStatus);
    // The count follows the load.
    EXPECT_TRUE(processEventsUntil([&] { return s.w.fake->callCount(&Protocol::getLineStats) >= 1u; }));
    // The setters do not clear each other's list, so both sides hold a row when the screen is
    // hidden.
    s.w.model->setSelectedUnstagedRows({"a.txt::unstaged"});
    s.w.model->setSelectedStagedRows({"s.txt::staged"});

    s.view->hide();
    EXPECT_FALSE(s.w.model->hasSelectedRows());
    s.view->show();
    EXPECT_TRUE(processEventsUntil([&] { return s.w.fake->callCount(&Protocol::getWorkingTreeStatus) > loads; }));
    s.settle();
    EXPECT_FALSE(s.w.model->hasSelectedRows());
}

// The header's signal is emitted by hand after the tree was emptied, so no discard runs and only
// the screen's reaction is tested.
TEST(WorkingTreeViewTest, AfterADiscardTheScreenHidesWhenCleanAndTheSelectedFileGoes) {
    Screen s({changed("a.txt")});
    RepositoryUIState& ui = s.w.session.uiState();
    ui.setShowWorkingTreeView(true);
    s.w.session.selection().setSelectedFile(s.w.model->unstaged().front());
    s.w.workingTree({});

    emit s.unstagedList().header()->discardFinished();
    // Checked without running events: the selected file must be gone by the time the signal
    // returns. Hiding may take longer and is waited for below.
    EXPECT_FALSE(s.w.session.selection().selectedFile().has_value());
    EXPECT_TRUE(processEventsUntil([&] { return !ui.showWorkingTreeView(); }));
}

TEST(WorkingTreeViewTest, TheModifyDeleteQuestionRoutesItsAnswer) {
    const WorkingTreeFile conflicted("gone.txt", std::nullopt, GitChangeType::conflicted());
    // The empty choice stands for cancelling the question; the other one keeps the modified file.
    for (const std::optional<DeleteConflictChoice> choice :
         {std::optional<DeleteConflictChoice>(), std::optional(DeleteConflictChoice::keepModified)}) {
        SCOPED_TRACE(choice ? "keep" : "cancel");
        Screen s({conflicted, stagedFile("s.txt")});
        // Deleted on our side: no stage 2.
        s.w.fake->on(&Protocol::getFileContent).answers([](const std::string& path, const std::string& ref) {
            // Stage 2 is our side, so its absence together with a present stage 3 makes this a
            // file deleted by us, the kind the prompt expects below.
            if (ref.back() == '2') throw kelvane::GitError::fileNotFound(path, ref);
            return std::string("content\n");
        });
        std::vector<std::string> asked;
        WorkingTreeView::DeleteConflictAnswer answer;
        // The prompt only stores its reply function and returns. The question can then be answered
        // later from the test, without a dialog that blocks it.
        s.view->setDeleteConflictPrompt([&](QWidget*, const GitFile& file, ConflictKind kind,
                                            WorkingTreeView::DeleteConflictAnswer reply) {
            asked.push_back(file.path());
            EXPECT_EQ(kind, ConflictKind::deletedByUs);
            answer = std::move(reply);
        });
        // As the selection sync does for a conflicted row while a merge is stopped.
        s.w.model->setSelectedUnstagedRows({"gone.txt::unstaged"});
        EXPECT_TRUE(waitForTask(s.w.model->prepareDeleteConflict(s.w.model->unstaged().front())));
        // Asserted because calling an empty function object below would throw. The prompt may
        // arrive through queued events, so the test waits for it.
        ASSERT_TRUE(processEventsUntil([&] { return static_cast<bool>(answer); }));
        EXPECT_EQ(asked, std::vector<std::string>{"gone.txt"});
        // Only the resolution's own reads count: the selection's loads may still land.
        const auto resolvingReads = [&] { return s.w.fake->callCount(&Protocol::readIndexStage); };
        const auto readsBefore = resolvingReads();

        answer(choice);
        drainEvents();
        // Both answers must close the question, drop the pending file and clear the selection.
        // They differ only in whether a resolution starts.
        EXPECT_FALSE(s.w.model->showDeleteConflictAlert());
        EXPECT_FALSE(s.w.model->pendingDeleteConflictFile().has_value());
        EXPECT_FALSE(s.w.model->hasSelectedRows());
        if (!choice) {
            // Cancelling must not start any resolution work, so the number of index stage reads
            // stays the same.
            EXPECT_EQ(resolvingReads(), readsBefore);
        } else {
            EXPECT_TRUE(processEventsUntil([&] { return resolvingReads() > readsBefore; }));
        }
        // Checked after the answer has been processed, so clearing the pending file must not raise
        // the question a second time.
        EXPECT_EQ(asked.size(), 1u);
        s.settle();
    }
}

// While the progress object is set, the three panes are disabled and dimmed, and neither clicks
// nor shortcuts may reach the engine or the message generator. Once it reports a finish, the same
// shortcut works again.
TEST(WorkingTreeViewTest, WhileABatchResolutionRunsNoPaneReactsToClicksOrKeys) {
    Screen s({changed("a.txt"), stagedFile("s.txt")});
    CommitSectionView& composer = *s.view->composer();
    s.w.model->setSelectedUnstagedRows({"a.txt::unstaged"});
    // Together with the staged file this gives the commit button something to commit, so the click
    // below is not ignored for want of a title or files.
    s.composer->setCommitMessage("Title");
    ConflictBatchResolveProgress progress;
    // The UI state keeps a pointer to this local object, so it must be cleared before the test
    // ends.
    s.w.session.uiState().setBatchResolve(&progress);

    QWidget* panes[] = {&s.unstagedList(), &s.stagedList(), &composer};
    for (QWidget* pane : panes) {
        EXPECT_FALSE(pane->isEnabled());
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(pane->graphicsEffect());
        ASSERT_NE(effect, nullptr);
        // The test waits for the opacity instead of reading it once, so a pane may reach the
        // dimmed value gradually.
        EXPECT_TRUE(processEventsUntil([&] { return qFuzzyCompare(effect->opacity(), WorkingTreeView::dimmedOpacity); }));
    }
    // Counted once the panes are dimmed, so that only the clicks and keys below can add to the
    // log.
    const auto callsBefore = s.w.fake->callLog().size();
    // The clicks go through the window and not straight to the button, so they take the route a
    // real click takes, where a disabled pane gets in the way.
    EXPECT_TRUE(nemora::testing::clickThroughWindow(s.unstaged().header()->button()));
    EXPECT_TRUE(nemora::testing::clickThroughWindow(s.staged().header()->button()));
    EXPECT_TRUE(
        nemora::testing::clickThroughWindow(composer.findChild<PrimaryButton*>(QStringLiteral("commitButton"))));
    // The screen itself holds the focus: the composer's keys live there.
    QWidget* focus = s.view.get();
    // Disabled widgets do not take keyboard focus, so the keys are sent to the screen, which stays
    // enabled while its panes are not.
    focus->setFocusPolicy(Qt::StrongFocus);
    focus->setFocus();
    for (auto key : {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S),
                     QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_U),
                     QKeyCombination(Qt::ControlModifier, Qt::Key_V),
                     QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V),
                     QKeyCombination(Qt::ControlModifier, Qt::Key_C)}) {
        Screen::press(focus, key.key(), key.keyboardModifiers());
    }
    drainEvents();
    // The size of the whole log is compared, so even a read of the repository caused by a click or
    // key would fail the test.
    EXPECT_EQ(s.w.fake->callLog().size(), callsBefore);
    EXPECT_TRUE(s.generator->requests.empty());

    // Finished: everything answers again.
    progress.setPhase(ConflictBatchResolveProgress::Phase::finishedWith(ConflictBatchResolveProgress::Finish::cancelled));
    for (QWidget* pane : panes) EXPECT_TRUE(pane->isEnabled());
    s.unstaged().setFocus();
    // Ctrl+Shift+S is among the combinations ignored above. Staging exactly once now also shows
    // that the earlier press was not merely delayed.
    Screen::press(&s.unstaged(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(processEventsUntil([&] { return s.w.fake->callCount(&Protocol::stageAllFiles) == 1u; }));
    s.settle();
    // The progress object is declared after the screen and so is destroyed before it. Clearing the
    // pointer keeps the UI state from holding a dead address while the screen is torn down.
    s.w.session.uiState().setBatchResolve(nullptr);
}

}  // namespace working_tree_view_tests
