// The file lists on screen (offscreen platform) over the scripted engine:
// the bulk button, the arrow that leaves a list at its edge, Ctrl+E and
// Ctrl+R, the hover button and which menu a right click opens.
#include "Features/WorkingTree/FileListPanel.h"

#include "DesignSystem/Components/HoverActionButton.h"
#include "DesignSystem/Components/HoverActionButtonController.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "Features/ContextMenus/MenuDescription.h"
#include "Features/WorkingTree/ListHeader.h"
#include "Features/WorkingTree/StagedFilesListView.h"
#include "Features/WorkingTree/UnstagedFilesListView.h"
#include "Features/WorkingTree/WorkingTreeWorld.h"
#include "Support/NamedChild.h"
#include "Support/RecordingFileOpener.h"
#include "Support/WindowClick.h"

#include <QApplication>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace file_list_panel_tests {

using namespace nemora;
using kelvane::GitChangeType;
using nemora::testing::changed;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::stagedFile;
using nemora::testing::WorkingTreeWorld;
using Rows = WorkingTreeViewModel::RowSet;
using Protocol = kelvane::GitRepositoryProtocol;

namespace {

// Both lists in one shown, active window, the arrows wired as the screen does.
struct Lists {
    explicit Lists(const std::vector<kelvane::WorkingTreeFile>& files) {
        // The engine's answers are scripted before the two views are built, so the views start on
        // a model that already has its files.
        w.fake->on(&Protocol::getStashes).returns({});
        w.workingTree(files);
        auto* layout = new QVBoxLayout(&window);
        unstaged = new UnstagedFilesListView(*w.model, opener, &window);
        staged = new StagedFilesListView(*w.model, opener, &window);
        layout->addWidget(unstaged);
        layout->addWidget(staged);
        // The return value tells the list whether the arrow was used up. On false nothing was
        // selected on the other side and the focus stays; the focus moves only after a row was
        // found.
        unstaged->setJumpToStaged([this] {
            if (!w.model->selectFirstStagedRow()) return false;
            staged->setFocus();
            return true;
        });
        staged->setJumpToUnstaged([this] {
            if (!w.model->selectLastUnstagedRow()) return false;
            // Here the focus goes to the panel inside the view, while the staged view takes the
            // focus itself.
            unstaged->panel()->setFocus();
            return true;
        });
        window.resize(500, 700);
        window.show();
        window.activateWindow();
        // Without an active window the focus checks and key presses of the tests could not be
        // relied on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Selects rows as the user's clicks would.
    static void select(FileListPanel& panel, const std::vector<int>& rows) {
        QItemSelection selection;
        for (int row : rows) selection.select(panel.model()->index(row, 0), panel.model()->index(row, 0));
        // The current row is set with NoUpdate so that this step leaves the selection alone; the
        // next call then replaces it as a whole. The last entry of rows becomes the current row,
        // so rows must not be empty.
        panel.selectionModel()->setCurrentIndex(panel.model()->index(rows.back(), 0), QItemSelectionModel::NoUpdate);
        panel.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    std::string id(FileListPanel& panel, int row) { return panel.files().at(static_cast<std::size_t>(row)).id(); }

    // Waits until count operations have completed since the world was made, not since the last
    // wait: a test passes 1 after its first click and 2 after its second. The events are drained
    // afterwards so that work queued by the completion has run too.
    void waitForCalls(std::size_t count) {
        ASSERT_TRUE(processEventsUntil([&] {
            return static_cast<std::size_t>(w.analytics.count("git_operation_completed")) >= count;
        }));
        drainEvents();
    }

    // The order of these members matters: window is declared after w and opener, so it is
    // destroyed first and takes its two child lists along while the model and the opener they were
    // given still exist.
    WorkingTreeWorld w;
    nemora::testing::RecordingFileOpener opener;
    QWidget window;
    UnstagedFilesListView* unstaged = nullptr;
    StagedFilesListView* staged = nullptr;
};

}  // namespace

TEST(FileListPanelTest, TheBulkButtonActsOnTheSelectionFromTwoRowsOnAndOnTheWholeListBelow) {
    Lists l({changed("a.txt"), changed("b.txt"), changed("c.txt"), stagedFile("s.txt")});
    FileListPanel& panel = *l.unstaged->panel();
    SecondaryButton* button = panel.header()->button();
    // The noun is a localized text of its own set into the header text, plural here for 3 files
    // and singular for the single staged file further down.
    EXPECT_EQ(panel.header()->countText(), Localized(QStringLiteral("workingTree.listHeader"), 3,
                                                      Localized(QStringLiteral("workingTree.unstagedFiles"))));

    // A single selected row leaves the button on the whole list; the second one turns it to the
    // selection and puts the count 2 in its title.
    Lists::select(panel, {0});
    EXPECT_EQ(button->title(), Localized(QStringLiteral("workingTree.stageAll")));
    Lists::select(panel, {0, 2});
    EXPECT_EQ(l.w.model->selectedUnstagedRows(), (Rows{"a.txt::unstaged", "c.txt::unstaged"}));
    EXPECT_EQ(button->title(), Localized(QStringLiteral("workingTree.stageSelected"), 2));
    EXPECT_TRUE(nemora::testing::clickThroughWindow(button));
    l.waitForCalls(1);
    // Row 1 was not selected, so b.txt must be missing from the one call that carries both paths.
    EXPECT_EQ(l.w.fake->calls(&Protocol::stageFiles).at(0).text(), "stageFiles([a.txt, c.txt])");

    // With one row selected the click goes to stageAllFiles, although b.txt alone is marked.
    Lists::select(panel, {1});
    EXPECT_TRUE(nemora::testing::clickThroughWindow(button));
    l.waitForCalls(2);
    EXPECT_EQ(l.w.fake->callCount(&Protocol::stageAllFiles), 1u);

    // The staged list answers Ctrl+Shift+U, titled with its one file.
    EXPECT_EQ(l.staged->header()->content().keyboardShortcut,
              (KeyboardShortcut{Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier}));
    EXPECT_EQ(l.staged->header()->countText(), Localized(QStringLiteral("workingTree.listHeader"), 1,
                                                         Localized(QStringLiteral("workingTree.stagedFile"))));
}

TEST(FileListPanelTest, AnEmptyListShowsZeroAndADisabledButtonAndConflictsChangeTheButtons) {
    // The conflicted file has no staged side, so it appears in the unstaged list only and leaves
    // the staged list empty.
    Lists l({kelvane::WorkingTreeFile("c.txt", std::nullopt, GitChangeType::conflicted())});
    EXPECT_EQ(l.staged->header()->content().count, 0);
    EXPECT_TRUE(l.staged->header()->content().isDisabled);
    EXPECT_FALSE(l.staged->header()->content().showButton) << "no unstage-all while conflicts remain";
    const auto& content = l.unstaged->panel()->header()->content();
    // A conflict changes the title and the shortcut together, so the key stays in step with what
    // the button says it does.
    EXPECT_EQ(content.buttonTitle, Localized(QStringLiteral("workingTree.autoResolveAll")));
    EXPECT_EQ(content.keyboardShortcut, (KeyboardShortcut{Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier}));

    // No hover button on the conflicted row; the other row keeps its own.
    FileListPanel& panel = *l.unstaged->panel();
    QWidget* viewport = panel.viewport();
    const auto& shows = panel.configuration().showsHoverAction;
    // The predicate may be unset, so it is tested before it is called. It judges a file by itself:
    // m.txt is not in this list and is still answered.
    ASSERT_TRUE(shows);
    EXPECT_TRUE(shows(nemora::testing::unstagedRow("m.txt")));
    const auto& listed = panel.files();
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [](const GitFile& file) { return file.id() == "c.txt::unstaged"; });
    ASSERT_NE(found, listed.end());
    // The row is worked out from the position of the file in the list, so the mouse lands on the
    // conflicted row wherever the list puts it.
    const int conflicted = static_cast<int>(found - listed.begin());
    QTest::mouseMove(viewport, panel.visualRect(panel.model()->index(conflicted, 0)).center());
    EXPECT_FALSE(panel.hoverButton()->button()->isVisible());
}

TEST(FileListPanelTest, TheArrowLeavesAListOnlyFromItsEdgeRowAlone) {
    Lists l({changed("a.txt"), changed("b.txt"), stagedFile("s1.txt"), stagedFile("s2.txt")});
    FileListPanel& unstaged = *l.unstaged->panel();
    unstaged.setFocus();

    // The last entry, row 1, becomes the current row, so the arrow is pressed at the bottom edge;
    // only the second selected row keeps it from leaving the list.
    Lists::select(unstaged, {0, 1});
    QTest::keyClick(&unstaged, Qt::Key_Down);
    EXPECT_TRUE(l.w.model->selectedStagedRows().empty()) << "two rows selected: an ordinary arrow";

    // Now the edge row is selected alone. The jump takes the first staged row, empties the
    // unstaged selection and moves the focus, so only one list has a selection afterwards.
    Lists::select(unstaged, {1});
    QTest::keyClick(&unstaged, Qt::Key_Down);
    EXPECT_EQ(l.w.model->selectedStagedRows(), Rows{"s1.txt::staged"});
    EXPECT_TRUE(l.w.model->selectedUnstagedRows().empty());
    EXPECT_EQ(l.staged->selectedRows(), Rows{"s1.txt::staged"});
    EXPECT_TRUE(l.staged->hasFocus());

    // The way back mirrors this: s1.txt is the top staged row, and the up arrow lands on the last
    // unstaged row, not the first.
    QTest::keyClick(l.staged, Qt::Key_Up);
    EXPECT_EQ(l.w.model->selectedUnstagedRows(), Rows{"b.txt::unstaged"});
    EXPECT_TRUE(unstaged.hasFocus());

    // The first unstaged row is no edge for the down arrow.
    Lists::select(unstaged, {0});
    QTest::keyClick(&unstaged, Qt::Key_Down);
    EXPECT_EQ(l.w.model->selectedUnstagedRows(), Rows{"b.txt::unstaged"});
}

TEST(FileListPanelTest, TheArrowStaysWhenTheOtherListIsEmpty) {
    Lists l({changed("a.txt"), changed("b.txt")});
    FileListPanel& unstaged = *l.unstaged->panel();
    unstaged.setFocus();
    // The row is the edge and is alone, so the jump is tried; with no staged row to select it
    // reports false, and both the selection and the focus stay where they were.
    Lists::select(unstaged, {1});
    QTest::keyClick(&unstaged, Qt::Key_Down);
    EXPECT_EQ(l.w.model->selectedUnstagedRows(), Rows{"b.txt::unstaged"});
    EXPECT_TRUE(unstaged.hasFocus());
}

TEST(FileListPanelTest, CtrlEOpensTheFirstSelectedFileAndCtrlRRevealsThemAll) {
    Lists l({changed("a.txt"), changed("b.txt"), changed("c.txt")});
    FileListPanel& panel = *l.unstaged->panel();
    panel.setFocus();
    // With nothing selected both shortcuts are switched off, so the keys have no file to act on.
    EXPECT_FALSE(nemora::testing::namedChild<QShortcut>(panel, QStringLiteral("openInEditorShortcut")).isEnabled());
    EXPECT_FALSE(
        nemora::testing::namedChild<QShortcut>(panel, QStringLiteral("revealInFileManagerShortcut")).isEnabled());

    // The rows are picked in the order 2, 0, 1, yet a.txt is opened and the paths are revealed as
    // a, b, c: the order of the list counts, not that of the picking.
    Lists::select(panel, {2, 0, 1});
    QTest::keyClick(&panel, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(&panel, Qt::Key_R, Qt::ControlModifier);
    const QString root = QString::fromStdString(l.w.path.string());
    // Each entry is one call to the opener, so this proves a single call with a single path, and
    // the check on revealed proves one call with all three.
    EXPECT_EQ(l.opener.opened, std::vector<QStringList>{{root + "/a.txt"}});
    const QStringList all{root + "/a.txt", root + "/b.txt", root + "/c.txt"};
    EXPECT_EQ(l.opener.revealed, std::vector<QStringList>{all});
    ASSERT_TRUE(l.w.analytics.last("external_editor_opened").has_value());
    EXPECT_EQ(l.w.analytics.last("external_editor_opened")->properties.value("file_count"), AnalyticsValue::integer(1));
    EXPECT_EQ(l.w.analytics.last("finder_reveal")->properties.value("file_count"), AnalyticsValue::integer(3));
}

TEST(FileListPanelTest, ARightClickOnASelectedRowOfSeveralOpensTheirMenuElseTheRowsOwn) {
    Lists l({changed("a.txt"), changed("b.txt"), changed("c.txt"), changed("d.txt")});
    FileListPanel& panel = *l.unstaged->panel();
    Lists::select(panel, {0, 1, 3});
    // Row 1 is among the selected rows 0, 1 and 3, so the menu speaks for all 3. Row 2 lies
    // outside them and gets the menu of its own file, whatever else is selected.
    const auto multi = nemora::testing::describe(panel.contextMenuItems(1));
    EXPECT_EQ(multi.front(), "contextMenu.multi.stage(3)");
    const auto single = nemora::testing::describe(panel.contextMenuItems(2));
    EXPECT_EQ(single.front(), "contextMenu.unstagedFile.stage Ctrl+S");
    // A selection of just the clicked row counts as a single file and not as a group of one.
    Lists::select(panel, {1});
    EXPECT_EQ(nemora::testing::describe(panel.contextMenuItems(1)).front(), "contextMenu.unstagedFile.stage Ctrl+S");
}

}  // namespace file_list_panel_tests
