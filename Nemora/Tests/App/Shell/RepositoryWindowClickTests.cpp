// The repository window as a user's mouse meets it: on the history, with a
// file's diff, the conflict editor or the batch resolution laid over it,
// with a commit's detail and with the publish and rebase-summary sheets,
// every button on screen is reached by a click at its centre, and the
// toolbar's, the diff header's and the editor's buttons do what they say
// when clicked through the window.
#include "App/Shell/MainWindow.h"

#include "App/Coordinator/CoordinatorWorld.h"
#include "App/Shell/MainView.h"
#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Git/RepositorySession.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/Components/ToolbarButton.h"
#include "Features/Conflict/View/ConflictView.h"
#include "Features/Diff/DiffOverlay.h"
#include "Features/Diff/DiffView.h"
#include "Features/Diff/DiffViewButtons.h"
#include "Features/Toolbar/ToolbarView.h"
#include "Support/NamedChild.h"
#include "Support/WindowClick.h"

#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace repository_window_click_tests {

using namespace nemora;
using namespace nemora::testing;
using Protocol = kelvane::GitRepositoryProtocol;

namespace {

// A status with one modified file, keyed by its own path. The diff step below selects the same
// a.txt, so the selection names a file this status really holds.
kelvane::WorkingTreeStatus changedTree() {
    kelvane::WorkingTreeStatus::Files files;
    files.insertOrAssign("a.txt", kelvane::WorkingTreeFile("a.txt", std::nullopt, kelvane::GitChangeType::modified()));
    return kelvane::WorkingTreeStatus(std::move(files));
}

// One hunk with a single added line whose only segment is the text "new". That is enough for the
// diff to have something to show and for its header to offer file actions.
std::vector<kelvane::DiffHunk> oneLineChanged() {
    kelvane::DiffHunk hunk;
    hunk.header = "@@ -1 +1 @@ ";
    kelvane::DiffLine added;
    added.type = kelvane::DiffLine::LineType::added;
    added.segments = std::vector<kelvane::Segment>{kelvane::Segment{0, "new", false}};
    hunk.lines = {added};
    return {hunk};
}

// The actions and their widgets are read as two parallel lists, so the widget at index i must
// belong to the action at index i. Returns null when the header does not offer the action at the
// moment, so callers wait for the list to fill first.
PrimaryButton* headerButton(DiffView& view, DiffViewButtons::Action action) {
    const auto& buttons = view.buttons().buttons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i].action == action) return view.buttons().buttonWidgets()[i];
    }
    return nullptr;
}

}  // namespace

// One window goes through every state in turn. Each step takes away what it laid over the history
// before the next one starts, because anything left on top would cover the buttons checked later.
TEST(RepositoryWindowClickTest, EveryButtonOnScreenTakesAClickThroughTheWindow) {
    // Outlives the session that shows it.
    ConflictBatchResolveProgress batch;
    CoordinatorWorld w;
    w.makeCoordinator();
    const Workspace alpha = w.addFolder("alpha");
    FakeGitRepository& engine = w.engine(alpha);
    // The engine's answers are set before the workspace opens, so that its first load already
    // finds the changed file.
    engine.on(&Protocol::getWorkingTreeStatus).returns(changedTree());
    engine.on(&Protocol::getUnstagedDiff).returns(oneLineChanged());
    AppRootView::Dependencies dependencies;
    dependencies.defaults = &w.defaults;
    dependencies.launchOnShow = false;
    MainWindow window(*w.coordinator, std::move(dependencies));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    w.open(alpha);
    // Both are pointers that can still be null while the workspace opens, and the steps below use
    // them.
    ASSERT_TRUE(processEventsUntil([&] { return window.rootView().mainView() && window.toolbar(); }));
    drainEvents();

    // The history, the sidebar, the working tree and the toolbar.
    EXPECT_EQ(unreachableButtons(&window), QStringList()) << "on the history";
    auto* toolbar = qobject_cast<ToolbarView*>(window.toolbar());
    ASSERT_TRUE(toolbar);
    drainEvents();
    // Opening the repository may already have fetched, so the click is measured against the count
    // just before it: with 2 calls so far, the wait ends at 3.
    const auto fetches = engine.callCount(&Protocol::fetch);
    ASSERT_TRUE(clickThroughWindow(toolbar->findChild<ToolbarButton*>(QStringLiteral("fetchButton"))));
    EXPECT_TRUE(processEventsUntil([&] { return engine.callCount(&Protocol::fetch) == fetches + 1; }));

    // A file's diff over the history: its header's buttons.
    RepositorySelectionController& selection = w.coordinator->currentSession()->selection();
    selection.setSelectedFile(
        GitFile::unstaged(kelvane::WorkingTreeFile("a.txt", std::nullopt, kelvane::GitChangeType::modified())));
    auto* overlay = window.findChild<DiffOverlay*>(QStringLiteral("diffOverlay"));
    ASSERT_TRUE(overlay);
    DiffView& diff = namedChild<DiffView>(*overlay, QStringLiteral("diffView"));
    // A visible overlay is not enough: until the header has its list of buttons, headerButton
    // would return null.
    ASSERT_TRUE(processEventsUntil([&] { return overlay->isVisible() && !diff.buttons().buttons().empty(); }));
    drainEvents();
    EXPECT_EQ(unreachableButtons(&window), QStringList()) << "with the diff";
    ASSERT_TRUE(clickThroughWindow(headerButton(diff, DiffViewButtons::Action::stageFile)));
    // An absolute count will do here, as nothing earlier in the test stages a file.
    EXPECT_TRUE(processEventsUntil([&] { return engine.callCount(&Protocol::stageFile) == 1; }));
    // The two checks that follow do not wait, so Cancel has to clear the selection and hide the
    // overlay within the click itself.
    ASSERT_TRUE(clickThroughWindow(headerButton(diff, DiffViewButtons::Action::cancel)));
    EXPECT_FALSE(selection.selectedFile());
    EXPECT_FALSE(overlay->isVisible());

    // The conflict editor over the history: its bar's buttons.
    selection.setSelectedFile(GitFile::unstaged(
        kelvane::WorkingTreeFile("c.txt", std::nullopt, kelvane::GitChangeType::conflicted())));
    // This is the same overlay object as before. The editor is looked up by name inside it only
    // after a conflicted file has been selected.
    ASSERT_TRUE(processEventsUntil(
        [&] { return overlay->isVisible() && overlay->findChild<QWidget*>(QStringLiteral("conflictScreen")); }));
    auto* editor = qobject_cast<ConflictView*>(overlay->findChild<QWidget*>(QStringLiteral("conflictScreen")));
    ASSERT_TRUE(editor);
    // The editor loads its content asynchronously, and its buttons are judged only once that load
    // has ended.
    ASSERT_TRUE(processEventsUntil([&] { return !editor->isLoadRunning(); }));
    drainEvents();
    EXPECT_EQ(unreachableButtons(&window), QStringList()) << "with the conflict editor";
    auto& closeEditor = namedChild<SecondaryButton>(*editor, QStringLiteral("closeButton"));
    ASSERT_TRUE(clickThroughWindow(&closeEditor));
    EXPECT_FALSE(selection.selectedFile());
    drainEvents();

    // The batch resolution's page over the history.
    RepositoryUIState& uiState = w.coordinator->currentSession()->uiState();
    using FileState = ConflictBatchResolveProgress::FileState;
    batch.setFiles({{kelvane::WorkingTreeFile("c.txt", std::nullopt, kelvane::GitChangeType::conflicted()),
                     FileState::of(FileState::Case::pending), std::nullopt}});
    // The progress has its file and is marked as presented before the UI state receives the
    // pointer, so the overlay finds a complete page to show.
    batch.setIsPresented(true);
    uiState.setBatchResolve(&batch);
    ASSERT_TRUE(processEventsUntil([&] { return overlay->screen() == DiffOverlay::Screen::batchProgress; }));
    drainEvents();
    EXPECT_EQ(unreachableButtons(&window), QStringList()) << "with the batch resolution";
    batch.setIsPresented(false);
    // The UI state was given a plain pointer to the local object. Clearing it takes the page off
    // the history for the steps that follow.
    uiState.setBatchResolve(nullptr);
    drainEvents();

    // A commit's detail in the inspector.
    uiState.setShowWorkingTreeView(false);
    selection.setSelectedCommitId("abc123");
    drainEvents();
    EXPECT_EQ(unreachableButtons(&window), QStringList()) << "with a commit's detail";

    // The sheets the history opens.
    uiState.setShowCreateRemoteRepo(true);
    drainEvents();
    EXPECT_EQ(unreachableButtons(&window), QStringList()) << "with the publish sheet";
    // The publish sheet is withdrawn before the summary is set, so that only one sheet at a time
    // lies over the window.
    uiState.setShowCreateRemoteRepo(false);
    uiState.setRebaseSummary(RebaseSummary{QUuid::createUuid(), {}});
    drainEvents();
    EXPECT_EQ(unreachableButtons(&window), QStringList()) << "with the rebase summary";
    uiState.setRebaseSummary(std::nullopt);
    drainEvents();
}

}  // namespace repository_window_click_tests
