// The working-tree screen over real git, end to end: a file staged with its
// hover button, a title typed, the commit button clicked.
#include "Features/WorkingTree/WorkingTreeView.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "DesignSystem/Components/HoverActionButton.h"
#include "DesignSystem/Components/HoverActionButtonController.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "Features/WorkingTree/CommitSectionView.h"
#include "Features/WorkingTree/CommitSectionViewModel.h"
#include "Features/WorkingTree/FileListPanel.h"
#include "Features/WorkingTree/UnstagedFilesListView.h"
#include "Features/WorkingTree/WorkingTreeCoordinator.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"
#include "Support/FakeCommitMessageGenerator.h"
#include "Support/GitFixture.h"
#include "Support/OpenRepositorySession.h"
#include "Support/NamedChild.h"
#include "Support/RecordingFileOpener.h"
#include "Support/TaskWait.h"
#include "Support/WindowClick.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace working_tree_view_git_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

// Goes through the widgets as a user would: the hover button stages a.txt, the composer takes the
// title, and the commit button starts the commit. Git's own log and the emptied screen are checked
// at the end.
TEST(WorkingTreeViewGitTest, StagingWithTheHoverButtonTypingATitleAndCommittingLeavesNothingBehind) {
    GitFixture fixture;
    fixture.commitFile("a.txt", "one\n", "Initial");
    fixture.write("a.txt", "two\n");
    const std::string before = fixture.gitOK({"rev-list", "--count", "HEAD"});
    nemora::testing::RecordingFileOpener opener;
    // Holds the settings file for this test alone. It is declared before the settings objects, so
    // the folder outlives them.
    QTemporaryDir scratch;
    UserDefaults defaults(scratch.filePath(QStringLiteral("defaults.json")));
    AppSettings settings(defaults);
    nemora::testing::OpenRepositorySession open(fixture.repo());
    RepositorySession& session = open.session;
    open.start();
    {
        // The inner block makes the view and the model end before the session is shut down below,
        // since both work on that session.
        auto composer = std::make_unique<CommitSectionViewModel>(
            session, std::make_shared<nemora::testing::FakeCommitMessageGenerator>(), [] { return 2; });
        // Taken before the move, because the model owns the composer afterwards. The pointer holds
        // as long as the model does.
        CommitSectionViewModel* composerModel = composer.get();
        WorkingTreeViewModel model(session, std::move(composer));
        WorkingTreeView view(model, composerModel, session, settings, opener);
        view.resize(420, 720);
        view.show();
        FileListPanel& unstaged =
            *nemora::testing::namedChild<UnstagedFilesListView>(view, QStringLiteral("unstagedList")).panel();
        // The row has to exist before its rectangle can be asked for.
        ASSERT_TRUE(processEventsUntil([&] { return unstaged.files().size() == 1; }));

        // The hover button shows only once the mouse is over a row, so the move must come before
        // the button is used.
        QTest::mouseMove(unstaged.viewport(), unstaged.visualRect(unstaged.model()->index(0, 0)).center());
        HoverActionButton* hover = unstaged.hoverButton()->button();
        ASSERT_TRUE(hover->isVisible());
        // Only a press is sent, with no release: the press alone has to stage the file.
        QTest::mousePress(hover, Qt::LeftButton, {}, hover->rect().center());
        // Also waits until the coordinator is idle, so the typing does not start in the middle of
        // a reload.
        ASSERT_TRUE(processEventsUntil([&] { return model.staged().size() == 1 && !model.coordinator().isBusy(); }));

        QLineEdit* title = view.composer()->findChild<QLineEdit*>(QStringLiteral("titleField"));
        title->setFocus();
        QTest::keyClicks(title, "Change a");
        // A staged file and a title are both present now, which is what the button needs to be
        // enabled.
        ASSERT_TRUE(view.composer()->findChild<PrimaryButton*>(QStringLiteral("commitButton"))->isEnabled());
        EXPECT_TRUE(nemora::testing::clickThroughWindow(
            view.composer()->findChild<PrimaryButton*>(QStringLiteral("commitButton"))));

        // The lists empty and the message clears at different moments of the commit, so all
        // conditions must hold together before anything is checked.
        ASSERT_TRUE(processEventsUntil([&] {
            return model.staged().empty() && model.unstaged().empty() && !model.coordinator().isBusy() &&
                   composerModel->commitMessage().isEmpty();
        }));
        drainEvents();
        // stoi stops at the line end that git prints, so the raw output can be used. Exactly one
        // commit was added.
        EXPECT_EQ(std::stoi(fixture.gitOK({"rev-list", "--count", "HEAD"})), std::stoi(before) + 1);
        EXPECT_EQ(QString::fromStdString(fixture.gitOK({"log", "-1", "--format=%s"})).trimmed(), "Change a");
        EXPECT_FALSE(model.hasSelectedRows());
        EXPECT_FALSE(session.selection().selectedFile().has_value());
        EXPECT_TRUE(title->text().isEmpty());
        EXPECT_EQ(open.alerts.shownCount(), 0);
    }
    // By now no view or model is left to react. The drain then runs what the shutdown queued while
    // the fixture and settings still exist.
    session.shutdown();
    drainEvents();
}

}  // namespace working_tree_view_git_tests
