// The unstaged list over real git: its hover button stages the row under the
// mouse, and the selection moves on to the row that took its place.
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "DesignSystem/Components/HoverActionButton.h"
#include "DesignSystem/Components/HoverActionButtonController.h"
#include "Features/WorkingTree/FileListModel.h"
#include "Features/WorkingTree/FileListPanel.h"
#include "Features/WorkingTree/UnstagedFilesListView.h"
#include "Features/WorkingTree/WorkingTreeCoordinator.h"
#include "Features/WorkingTree/WorkingTreeSelectionSync.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"
#include "Support/GitFixture.h"
#include "Support/OpenRepositorySession.h"
#include "Support/RecordingFileOpener.h"
#include "Support/TaskWait.h"

#include <QTest>

#include <gtest/gtest.h>

namespace file_list_panel_git_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;
using Rows = WorkingTreeViewModel::RowSet;

TEST(FileListPanelGitTest, TheHoverButtonStagesItsRowAndTheSelectionMovesOn) {
    GitFixture fixture;
    // Each file is committed first and overwritten afterwards, so git reports all three as
    // modified and the unstaged list starts with three rows.
    for (const char* name : {"f1.txt", "f2.txt", "f3.txt"}) fixture.commitFile(name, "one\n", name);
    for (const char* name : {"f1.txt", "f2.txt", "f3.txt"}) fixture.write(name, "two\n");
    nemora::testing::RecordingFileOpener opener;
    nemora::testing::OpenRepositorySession open(fixture.repo());
    RepositorySession& session = open.session;
    open.start();
    {
        // The model, the sync and the view live in this inner scope so that they are gone before
        // the session is shut down below.
        WorkingTreeViewModel model(session);
        WorkingTreeSelectionSync sync(model, session.selection());
        UnstagedFilesListView view(model, opener);
        view.resize(500, 400);
        view.show();
        FileListPanel& panel = *view.panel();
        ASSERT_EQ(panel.files().size(), 3u);

        model.setSelectedUnstagedRows(Rows{"f2.txt::unstaged"});
        EXPECT_EQ(panel.selectedRows(), Rows{"f2.txt::unstaged"});
        // The button follows the mouse, so the move over row 1, which is f2.txt, has to come
        // before the button is looked at.
        QTest::mouseMove(panel.viewport(), panel.visualRect(panel.model()->index(1, 0)).center());
        HoverActionButton* button = panel.hoverButton()->button();
        ASSERT_TRUE(button->isVisible());
        // Only a press is sent, with no release, and the staging has to follow from that alone.
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());

        // Staging, the reload and the move of the selection end at different moments, so the wait
        // asks for all three; checking the staged list alone could run ahead of the selection.
        ASSERT_TRUE(processEventsUntil([&] {
            return model.staged().size() == 1 && !model.coordinator().isBusy() &&
                   model.selectedUnstagedRows() == Rows{"f3.txt::unstaged"};
        }));
        EXPECT_EQ(model.staged().front().path(), "f2.txt");
        EXPECT_EQ(panel.selectedRows(), Rows{"f3.txt::unstaged"});
        // The view's own selection is checked beside the ids: f3.txt was row 2 and moves up to row
        // 1 once f2.txt has left, so exactly that one row must be selected.
        EXPECT_EQ(panel.selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(panel.selectionModel()->selectedRows().front().row(), 1);
        EXPECT_EQ(open.alerts.shownCount(), 0);
    }
    session.shutdown();
    drainEvents();
}

}  // namespace file_list_panel_git_tests
