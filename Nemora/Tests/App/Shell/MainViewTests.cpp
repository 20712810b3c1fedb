// The repository screen: its columns, the inspector, the workspace keys, and
// what the changes banner repaints while the window is idle.
#include "App/Shell/MainView.h"
#include "App/Coordinator/CoordinatorWorld.h"
#include "App/Shell/GitWindowWorld.h"
#include "App/Shell/MainWindow.h"
#include "App/Shell/InspectorPanel.h"
#include "App/Shell/WorkspaceShortcuts.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/HiddenShortcut.h"
#include "DesignSystem/WarningTapeBackground.h"
#include "DesignSystem/Components/ToolbarButton.h"
#include "Features/CommitList/BranchPopoverController.h"
#include "Features/CommitList/CommitListView.h"
#include "Features/CommitList/CommitListViewModel.h"
#include "Features/Conflict/View/ConflictView.h"
#include "Features/Diff/DiffOverlay.h"
#include "Features/Publish/CreateRemoteRepoView.h"
#include "Features/RebaseSummary/RebaseSummaryView.h"
#include "Support/NamedChild.h"
#include "Support/WindowPaintCounter.h"

#include <QDialog>
#include <QLabel>
#include <QUuid>
#include <QSplitterHandle>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

namespace main_view_tests {

using namespace nemora;
using namespace nemora::testing;
using Content = InspectorPanel::Content;

namespace {

// Index of the inspector in the view's splitter, where 0 is the sidebar and 1 the history column.
// QSplitter numbers each handle after the widget to its right, so the same index also names the
// handle between history and inspector.
constexpr int inspectorColumn = 2;

// Holds a coordinator and three folders, with nothing open yet. A test has to call open() before
// makeView(), uiState() or selection(), because all three dereference what the coordinator
// currently has open. Declare the view after the world, so that it is destroyed first.
struct ScreenWorld : CoordinatorWorld {
    ScreenWorld() {
        makeCoordinator();
        alpha = addFolder("alpha");
        beta = addFolder("beta");
        gamma = addFolder("gamma");
    }

    std::unique_ptr<MainView> makeView() {
        auto view = std::make_unique<MainView>(*coordinator->currentViewModels(), *coordinator,
                                               MainViewSlots::standard());
        // A fixed size gives the splitter a known width to share out before the view is first
        // shown.
        view->resize(1280, 800);
        return view;
    }

    // Looked up again on each call, so after a workspace switch it answers for the session that is
    // current by then. A reference kept from before the switch would not follow.
    RepositoryUIState& uiState() const { return coordinator->currentSession()->uiState(); }
    RepositorySelectionController& selection() const { return coordinator->currentSession()->selection(); }

    Workspace alpha, beta, gamma;
};

}  // namespace

TEST(MainViewTest, TheInspectorShowsTheWorkingTreeBeforeASelectedCommit) {
    ScreenWorld w;
    w.open(w.alpha);
    auto view = w.makeView();
    InspectorPanel& inspector = namedChild<InspectorPanel>(view.get(), QStringLiteral("inspector"));
    // The first row decides precedence: with both the working tree flag and a commit set, the
    // working tree wins. The rows run on one view, so each also checks the change from the content
    // before it.
    const struct {
        bool workingTree;
        std::optional<std::string> commit;
        Content expected;
        const char* viewName;
    } cases[] = {
        {true, "abc123", Content::workingTree, "workingTree"},
        {true, std::nullopt, Content::workingTree, "workingTree"},
        {false, std::nullopt, Content::emptyState, "inspectorEmptyState"},
        {false, "abc123", Content::commitDetail, "commitDetail"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.viewName);
        w.uiState().setShowWorkingTreeView(testCase.workingTree);
        w.selection().setSelectedCommitId(testCase.commit);
        EXPECT_EQ(inspector.content(), testCase.expected);
        // Checks the widget actually on show as well as the reported enum, so the two cannot drift
        // apart.
        EXPECT_EQ(inspector.currentView()->objectName(), QString::fromLatin1(testCase.viewName));
    }
    // The last row leaves the commit detail showing, so this label is read while its page is not
    // the current one. It relies on the empty state page staying a child of the inspector.
    EXPECT_EQ(inspector.findChild<QLabel*>(QStringLiteral("inspectorEmptyStateTitle"))->text(),
              Localized(QStringLiteral("inspector.emptyState.title")));
}

TEST(MainViewTest, ASelectedFileLaysItsPaneOverTheHistoryUntilItIsCleared) {
    ScreenWorld w;
    w.open(w.alpha);
    auto view = w.makeView();
    view->show();
    QWidget* column = view->commitList();
    auto* history = column->findChild<CommitListView*>(QStringLiteral("commitList"));
    auto* overlay = column->findChild<DiffOverlay*>(QStringLiteral("diffOverlay"));
    ASSERT_TRUE(history);
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(history->isVisible());
    EXPECT_FALSE(overlay->isVisible());

    using kelvane::GitChangeType;
    using kelvane::WorkingTreeFile;
    // The checks that follow run without draining events, so the pane has to cover the history
    // within this call.
    w.selection().setSelectedFile(GitFile::unstaged(WorkingTreeFile("a.txt", std::nullopt, GitChangeType::modified())));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_FALSE(history->isVisible());
    EXPECT_EQ(overlay->screen(), DiffOverlay::Screen::diff);

    // A conflicted file opens the editor on that file.
    const GitFile conflicted = GitFile::unstaged(WorkingTreeFile("c.txt", std::nullopt, GitChangeType::conflicted()));
    // Goes straight from a modified file to a conflicted one without clearing in between, so the
    // open overlay has to change screens in place.
    w.selection().setSelectedFile(conflicted);
    EXPECT_EQ(overlay->screen(), DiffOverlay::Screen::conflict);
    // The cast gives null both when no such child exists and when it is of another type, so the
    // one assertion below covers both.
    auto* editor = qobject_cast<ConflictView*>(overlay->findChild<QWidget*>(QStringLiteral("conflictScreen")));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->currentFile(), conflicted);

    // Closing the editor clears the selection, and the history comes back.
    editor->closeEditor();
    // The editor was closed directly, yet the session's selection is empty: closing has to go
    // through the selection, which in turn brings the history back.
    EXPECT_FALSE(w.selection().selectedFile());
    EXPECT_TRUE(history->isVisible());
    EXPECT_FALSE(overlay->isVisible());
    // Lets queued work run while the view and the world still exist; both are destroyed when the
    // test returns.
    drainEvents();
}

TEST(MainViewTest, TheHostedDiffPaneLoadsAndReportsEachSelectionOnce) {
    ScreenWorld w;
    w.open(w.alpha);
    auto view = w.makeView();
    view->show();
    auto* overlay = view->commitList()->findChild<DiffOverlay*>(QStringLiteral("diffOverlay"));
    ASSERT_TRUE(overlay);
    FakeGitRepository& engine = w.engine(w.alpha);
    // Drains the event loop before reading the log, so that loads queued by the selection are
    // included. Other engine calls are left out.
    const auto diffLoads = [&] {
        drainEvents();
        QStringList loads;
        for (const auto& call : engine.callLog()) {
            // Searching backwards from position 0 can match at the start alone, which makes this a
            // prefix test.
            if (call.rfind("getUnstagedDiff", 0) == 0) loads << QString::fromStdString(call);
        }
        return loads;
    };
    // Does not drain events itself. The loop below calls diffLoads() first, so queued work has
    // already run by the time these are read.
    const auto selectionEvents = [&] {
        QStringList names;
        for (const auto& event : w.analytics->events()) {
            if (event.name == QStringLiteral("file_selected") || event.name == QStringLiteral("diff_opened") ||
                event.name == QStringLiteral("diff_closed")) {
                names << event.name;
            }
        }
        return names;
    };
    using kelvane::GitChangeType;
    using kelvane::WorkingTreeFile;
    const auto file = [](const char* path) {
        return GitFile::unstaged(WorkingTreeFile(path, std::nullopt, GitChangeType::modified()));
    };
    // Opening the pane reports two events, moving from a.txt to b.txt reports the selection alone
    // because the pane stays open, and clearing reports the close and loads nothing. The lists are
    // compared whole, so a repeated load or event fails the step.
    const struct {
        std::optional<GitFile> selected;
        QStringList events;
        QStringList loads;
    } steps[] = {
        {file("a.txt"), {"file_selected", "diff_opened"}, {"getUnstagedDiff(a.txt)"}},
        {file("b.txt"), {"file_selected"}, {"getUnstagedDiff(b.txt)"}},
        {std::nullopt, {"diff_closed"}, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.selected ? step.selected->path() : std::string("none"));
        // Both logs are emptied just before the selection changes, so each step sees its own
        // effects and nothing left from opening the workspace or from the step before.
        engine.clearCalls();
        w.analytics->clear();
        w.selection().setSelectedFile(step.selected);
        EXPECT_EQ(overlay->isVisible(), step.selected.has_value());
        EXPECT_EQ(diffLoads(), step.loads);
        EXPECT_EQ(selectionEvents(), step.events);
    }
}

TEST(MainViewTest, TheSessionsRequestsOpenTheRebaseSummaryAndPublishSheets) {
    ScreenWorld w;
    w.open(w.alpha);
    auto view = w.makeView();
    view->show();
    const auto sheetsOf = [&] { return view->findChildren<QDialog*>().size(); };
    EXPECT_EQ(sheetsOf(), 0);

    w.uiState().setRebaseSummary(RebaseSummary{QUuid::createUuid(), {}});
    EXPECT_TRUE(view->findChild<RebaseSummaryView*>());
    w.uiState().setRebaseSummary(std::nullopt);
    // A widget released with deleteLater() remains a child until the event loop runs, so the sheet
    // is looked for again only after draining.
    drainEvents();
    EXPECT_FALSE(view->findChild<RebaseSummaryView*>());

    w.uiState().setShowCreateRemoteRepo(true);
    EXPECT_TRUE(view->findChild<CreateRemoteRepoView*>());
    w.uiState().setShowCreateRemoteRepo(false);
    drainEvents();
    EXPECT_FALSE(view->findChild<CreateRemoteRepoView*>());
}

TEST(MainViewTest, ColumnsKeepTheirWidths) {
    ScreenWorld w;
    w.open(w.alpha);
    auto view = w.makeView();
    view->show();
    // The splitter's sizes can be compared with the ideal widths only once the window has been
    // laid out and exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    const QWidget* inspector = &namedChild<InspectorPanel>(view.get(), QStringLiteral("inspector"));
    EXPECT_EQ(view->sizes().value(0), MainView::sidebarIdealWidth);
    EXPECT_EQ(view->sizes().value(inspectorColumn), InspectorPanel::idealColumnWidth);
    EXPECT_EQ(view->sidebar()->minimumWidth(), MainView::sidebarMinimumWidth);
    EXPECT_EQ(inspector->minimumWidth(), InspectorPanel::minimumColumnWidth);
    EXPECT_EQ(inspector->maximumWidth(), InspectorPanel::maximumColumnWidth);

    // Asking for widths outside the bounds gets the bounds.
    view->setSizes({100, 100, 1000});
    drainEvents();
    EXPECT_GE(view->sidebar()->width(), MainView::sidebarMinimumWidth);
    EXPECT_LE(inspector->width(), InspectorPanel::maximumColumnWidth);
    EXPECT_GE(inspector->width(), InspectorPanel::minimumColumnWidth);
}

TEST(MainViewTest, CtrlZeroAndCollapsingTheColumnBothGoThroughTheSession) {
    ScreenWorld w;
    w.open(w.alpha);
    auto view = w.makeView();
    view->show();
    view->activateWindow();
    // Qt delivers a window's shortcuts only while that window is active, so the key clicks below
    // depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Despite its name this reads the flag and changes nothing; setToggleInspector() is the
    // setter.
    ASSERT_TRUE(w.uiState().toggleInspector());
    const QWidget* inspector = &namedChild<InspectorPanel>(view.get(), QStringLiteral("inspector"));

    QTest::keyClick(view.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_FALSE(w.uiState().toggleInspector());
    EXPECT_FALSE(inspector->isVisible());
    QTest::keyClick(view.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(w.uiState().toggleInspector());
    EXPECT_TRUE(inspector->isVisible());
    // Being visible is not enough: a column restored at zero width would pass the check above.
    EXPECT_GE(view->sizes().value(inspectorColumn), InspectorPanel::minimumColumnWidth);

    // Dragged shut: the session's flag turns off; turned on again, it comes back.
    QList<int> sizes = view->sizes();
    // Hands the inspector's width to the history so that the total stays the same: 200, 800, 280
    // would become 200, 1080, 0.
    sizes[1] += sizes[inspectorColumn];
    sizes[inspectorColumn] = 0;
    view->setSizes(sizes);
    // QSplitter emits this signal for a dragged handle and not for setSizes(), so the test emits
    // it to complete the drag.
    emit view->splitterMoved(view->handle(inspectorColumn)->x(), inspectorColumn);
    EXPECT_FALSE(w.uiState().toggleInspector());
    // The column was left at width 0, so turning the flag on has to give it a width again as well
    // as show it.
    w.uiState().setToggleInspector(true);
    EXPECT_TRUE(inspector->isVisible());
    EXPECT_GE(view->sizes().value(inspectorColumn), InspectorPanel::minimumColumnWidth);
}

// The toolbar's inspector button, clicked where it is drawn, flips the same
// flag as Ctrl+0 and names that key.
TEST(MainViewTest, TheToolbarsInspectorButtonShowsAndHidesTheInspector) {
    ScreenWorld w;
    w.open(w.alpha);
    auto view = w.makeView();
    view->show();
    ASSERT_TRUE(view->toolbar());
    // No main window hosts the toolbar here, so it is shown as a window of its own to get a real
    // layout.
    view->toolbar()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->toolbar()));
    auto* button = &namedChild<ToolbarButton>(view->toolbar(), QStringLiteral("inspectorButton"));
    EXPECT_EQ(button->parentWidget(), view->toolbar());
    EXPECT_TRUE(button->toolTip().endsWith(QStringLiteral(" Ctrl+0"))) << button->toolTip().toStdString();
    ASSERT_TRUE(w.uiState().toggleInspector());
    const QPoint centre = button->mapTo(view->toolbar(), button->rect().center());
    // mouseClick() sends its events straight to the button, even if something lies over it. This
    // hit test shows that a click at that point of the toolbar would land on the button.
    ASSERT_EQ(view->toolbar()->childAt(centre), button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_FALSE(w.uiState().toggleInspector());
    EXPECT_FALSE(namedChild<InspectorPanel>(view.get(), QStringLiteral("inspector")).isVisible());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_TRUE(w.uiState().toggleInspector());
    // With no main window to take the toolbar over, the test deletes it.
    delete view->toolbar();
}

TEST(MainViewTest, LeavingTheScreenResetsTheBranchPopover) {
    ScreenWorld w;
    w.open(w.alpha);
    // The controller belongs to the view models and not to the view, so it can still be asked for
    // its state after the view is gone.
    BranchPopoverController& popover = w.coordinator->currentViewModels()->commitList().popover();
    auto view = w.makeView();
    view->show();
    popover.setState(BranchPopoverState{"abc", {}, {}, QRectF(1, 2, 3, 4)});
    ASSERT_TRUE(popover.state());
    view->hide();
    EXPECT_FALSE(popover.state()) << "hidden";

    view->show();
    // Set again on a visible view, so that the destruction below has a state to clear and cannot
    // pass on the earlier hide.
    popover.setState(BranchPopoverState{"abc", {}, {}, QRectF(1, 2, 3, 4)});
    view.reset();
    EXPECT_FALSE(popover.state()) << "gone";
}

TEST(MainViewTest, WorkspaceKeysFollowTheSortedListAndSkipTheCurrentWorkspace) {
    ScreenWorld w;
    // Opens the middle workspace, so the current one still takes up a digit: gamma is on Ctrl+3,
    // not Ctrl+2.
    w.open(w.beta);
    auto view = w.makeView();
    // Ctrl+1 to Ctrl+3 in the sorted order, each named after its workspace.
    const auto workspaceKey = [&view](const Workspace& workspace) {
        return &namedChild<HiddenShortcut>(view.get(), workspace.id());
    };
    EXPECT_EQ(workspaceKey(w.alpha)->key(), QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_EQ(workspaceKey(w.beta)->key(), QKeySequence(Qt::CTRL | Qt::Key_2));
    EXPECT_EQ(workspaceKey(w.gamma)->key(), QKeySequence(Qt::CTRL | Qt::Key_3));
    int digitKeys = 0;
    for (const HiddenShortcut* key : view->findChildren<HiddenShortcut*>()) {
        // The digit key codes are consecutive, so Key_0 + 3 is Key_3. A shortcut matches at most
        // one digit, which makes the sum the number of digit shortcuts; a stray Ctrl+4 would raise
        // it to 4.
        for (int digit = 1; digit <= 9; ++digit) digitKeys += key->key() == QKeySequence(Qt::CTRL | (Qt::Key_0 + digit));
    }
    EXPECT_EQ(digitKeys, 3);
    const std::size_t sessions = w.sessions.size();

    // The current one: nothing reopens.
    emit workspaceKey(w.beta)->activated();
    // Opening finishes through the event loop, so a wrongly started reopening needs the chance to
    // show up before the count is compared.
    drainEvents();
    EXPECT_EQ(w.sessions.size(), sessions);
    EXPECT_EQ(w.coordinator->route(), AppCoordinator::Route::repository);

    emit workspaceKey(w.gamma)->activated();
    ASSERT_TRUE(processEventsUntil([&] { return w.coordinator->currentWorkspaceID() == w.gamma.id(); }));
    EXPECT_EQ(w.sessions.size(), sessions + 1);
}

TEST(AppCoordinatorSidebarSelectionTest, OnlyAnotherWorkspaceIsOpened) {
    ScreenWorld w;
    EXPECT_FALSE(w.coordinator->sidebarSelectedWorkspace());
    w.open(w.alpha);
    ASSERT_TRUE(w.coordinator->sidebarSelectedWorkspace());
    EXPECT_EQ(w.coordinator->sidebarSelectedWorkspace()->id(), w.alpha.id());
    const std::size_t sessions = w.sessions.size();

    // Neither an empty selection nor the workspace already open may start a session or close the
    // current one.
    w.coordinator->setSidebarSelectedWorkspace(std::nullopt);
    w.coordinator->setSidebarSelectedWorkspace(w.alpha);
    drainEvents();
    EXPECT_EQ(w.sessions.size(), sessions);
    EXPECT_EQ(w.coordinator->currentWorkspaceID(), w.alpha.id());

    w.coordinator->setSidebarSelectedWorkspace(w.beta);
    // Waits for the new id and the repository route together, so the checks below run on a
    // finished switch.
    ASSERT_TRUE(processEventsUntil([&] { return w.coordinator->route() == AppCoordinator::Route::repository &&
                                                w.coordinator->currentWorkspaceID() == w.beta.id(); }));
    EXPECT_EQ(w.sessions.size(), sessions + 1);
    EXPECT_EQ(w.coordinator->sidebarSelectedWorkspace()->id(), w.beta.id());
}

namespace {

// Paint counting for the banner left alone in the window over real git.

void setApplicationActive(bool active) {
    // Emits the signal alone; QGuiApplication::applicationState() keeps its real value, so this
    // reaches code that listens to the signal and not code that asks for the state.
    emit qApp->applicationStateChanged(active ? Qt::ApplicationActive : Qt::ApplicationInactive);
}

// Runs the event loop through `frames` of the tape's frame intervals.
bool waitFrames(int frames) {
    int ticks = 0;
    // Declared after the counter, so it is destroyed first and no timeout can reach a counter that
    // is gone. Waiting on a timer also keeps the event loop running, so a banner that still
    // animated would get to paint.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(WarningTapeBackground::frameInterval);
    return processEventsUntil([&] { return ticks >= frames; });
}

}  // namespace

// The uncommitted-changes banner left alone in the window over real git: its
// stripes repaint the banner and nothing else of the window; in the
// background or hidden nothing paints.
TEST(MainViewGitTest, TheChangesBannerRepaintsAloneAndNotAtAllInTheBackgroundOrHidden) {
    kelvane::testing::GitFixture git;
    git.commitFile("a.txt", "one\n", "a");
    // Changing the file after committing it leaves an uncommitted change, which is what brings the
    // banner up.
    git.write("a.txt", "two\n");
    GitWindowWorld world(git);
    setApplicationActive(true);
    world.open();
    // A fatal assertion inside open() returns from open() alone, so the test has to stop itself.
    if (HasFatalFailure()) return;
    WarningTapeBackground* banner = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        // There may be several tapes in the window, hidden ones included; the test needs one that
        // is on show.
        for (auto* tape : world.window->findChildren<WarningTapeBackground*>()) {
            if (tape->isVisible()) banner = tape;
        }
        return banner != nullptr;
    }));
    // Lets paints left over from opening the window finish before the counter is attached, or they
    // would count as repaints outside the banner.
    nemora::testing::drainEvents();
    WindowPaintCounter paints(*world.window, *banner);

    ASSERT_TRUE(processEventsUntil([&] { return paints.partPaints >= 10; }));
    EXPECT_EQ(paints.otherPaints, QStringList());

    // Call it after changing the state. It drains and resets first, so paints queued before the
    // change do not count, then expects ten frame intervals without any. A failed ASSERT here
    // leaves the lambda, not the test.
    const auto quiet = [&](const char* state) {
        SCOPED_TRACE(state);
        nemora::testing::drainEvents();
        paints.reset();
        EXPECT_FALSE(banner->isAnimating());
        ASSERT_TRUE(waitFrames(10));
        EXPECT_EQ(paints.partPaints, 0);
        EXPECT_EQ(paints.otherPaints, QStringList());
    };
    setApplicationActive(false);
    quiet("in the background");
    // Active again before hiding, so that hiding alone has to account for the stillness.
    setApplicationActive(true);
    world.window->hide();
    quiet("hidden");

    world.window->show();
    setApplicationActive(true);
    // The last quiet() reset the count and expected it to stay at zero, so a count above zero here
    // means the banner has painted since the window came back.
    EXPECT_TRUE(processEventsUntil([&] { return banner->isAnimating() && paints.partPaints > 0; }));
}

}  // namespace main_view_tests
