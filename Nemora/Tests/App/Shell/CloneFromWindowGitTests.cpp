// Cloning with a repository open, as the window offers it: the File menu's
// command and the sidebar's clone row open the real clone form, which clones
// a local bare repository and opens it; no stand-in screen is left.
#include "App/Shell/MainWindow.h"

#include "App/Coordinator/CoordinatorWorld.h"
#include "App/Shell/MainView.h"
#include "Core/Git/RepositorySession.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "Features/Clone/CloneDialog.h"
#include "Features/Sidebar/SidebarRow.h"
#include "Features/Sidebar/SidebarTreeModel.h"
#include "Features/Sidebar/SidebarTreeView.h"
#include "Features/Sidebar/SidebarView.h"
#include <kelvane/GitRepository/GitRepository.h>
#include "Support/NamedChild.h"
#include "Support/GitFixture.h"
#include "Support/WindowClick.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace clone_from_window_git_tests {

using namespace nemora;
using nemora::testing::CoordinatorWorld;
using nemora::testing::clickThroughWindow;
using nemora::testing::processEventsUntil;

namespace {

// Walks the rows directly under the workspaces section and returns the first of the clone kind, or
// an invalid index when there is none. The index holds only until the model changes, so look it up
// right before use.
QModelIndex cloneRowOf(const SidebarTreeModel& model) {
    const QModelIndex section = model.sectionIndex(SidebarSection::workspaces);
    for (int row = 0; row < model.rowCount(section); ++row) {
        const QModelIndex index = model.index(row, 0, section);
        const SidebarRow* sidebarRow = model.row(index);
        if (sidebarRow && sidebarRow->kind == SidebarRow::Kind::cloneCommand) return index;
    }
    return {};
}

}  // namespace

// Members are destroyed in reverse order, so w and what it owns go before the repository folders
// that git keeps.
class CloneFromWindowGitTest : public ::testing::Test {
protected:
    kelvane::testing::GitFixture git;
    CoordinatorWorld w;

    AppCoordinator& makeCoordinator() {
        return w.makeGitCoordinator();
    }

    // Makes an empty parent folder in the scratch space; the clone lands in a subfolder of it.
    QString folder(const QString& name) {
        const QString path = w.scratch.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // Reads w.coordinator, so a test calls makeCoordinator first. The result is empty while no
    // session is open, and is otherwise cleaned so that it can be compared as text with another
    // cleaned path.
    QString openFolder() const {
        const auto* session = w.coordinator->currentSession();
        return session ? QDir::cleanPath(QString::fromStdString(session->context().repoURL().string())) : QString();
    }
};

TEST_F(CloneFromWindowGitTest, TheFileMenuAndTheSidebarCloneALocalRepositoryAndOpenIt) {
    git.commitFile("README.md", "hello\n", "First");
    const auto origin = git.addBareOrigin();
    // Fills the bare origin with main, so that a clone of it has a README.md to check out.
    git.gitOK({"push", "-q", "origin", "main"});
    auto& coordinator = makeCoordinator();
    // The folder name the clone is expected to get under its destination, derived from the
    // origin's address.
    const QString name = QString::fromStdString(*kelvane::GitRepository::repoName(origin.string()));

    // The workspace has to be added before the next line, which dereferences the current one.
    // Waiting for the route then ensures that both ways start with a repository already open.
    w.workspaceService->addOrSelectWorkspace(QUrl::fromLocalFile(QString::fromStdString(git.repo().string())));
    coordinator.selectWorkspace(*w.workspaceService->currentWorkspace());
    ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() == AppCoordinator::Route::repository; }));

    AppRootView::Dependencies dependencies;
    // Only a pointer is handed over; w belongs to the fixture and so outlives the window.
    dependencies.defaults = &w.defaults;
    dependencies.launchOnShow = false;
    MainWindow window(coordinator, std::move(dependencies));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Each way has its own destination, because both clones get the same folder name:
    // from-menu/name and from-sidebar/name do not collide.
    const struct {
        const char* way;
        QString into;
        std::function<void()> ask;
    } ways[] = {
        {"file menu", folder(QStringLiteral("from-menu")),
         [&] { window.findChild<QAction*>(QStringLiteral("cloneAction"))->trigger(); }},
        {"sidebar", folder(QStringLiteral("from-sidebar")),
         [&] {
             // The sidebar is looked up when asked for, not before the loop, since the first clone
             // has opened another repository by then. A failed ASSERT in here leaves only this
             // lambda; the test itself then stops at the check for the form.
             ASSERT_TRUE(processEventsUntil([&] { return window.rootView().mainView() != nullptr; }));
             auto* sidebar = window.rootView().mainView()->findChild<SidebarView*>();
             ASSERT_TRUE(sidebar);
             const QModelIndex row = cloneRowOf(sidebar->model());
             ASSERT_TRUE(row.isValid());
             SidebarTreeView* tree = sidebar->treeView();
             // A row scrolled out of sight has its rectangle outside the viewport, where a click
             // would miss it.
             tree->scrollTo(row);
             EXPECT_TRUE(clickThroughWindow(tree->viewport(), tree->visualRect(row).center()));
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        way.ask();
        auto* sheet = nemora::testing::shownChild<CloneDialog>(&window.rootView(), QStringLiteral("cloneSheet"));
        ASSERT_TRUE(sheet) << "the clone form opens";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        EXPECT_EQ(nemora::testing::unreachableButtons(sheet), QStringList());
        CloneView& form = *sheet->form();
        // The address is a plain local path, so the clone needs no network.
        form.urlField()->setText(QString::fromStdString(origin.string()));
        form.setDestination(way.into);
        ASSERT_TRUE(clickThroughWindow(form.findChild<PrimaryButton*>(QStringLiteral("cloneButton"))));

        const QString clone = QDir::cleanPath(way.into + "/" + name);
        // The route alone proves nothing, as it was already repository before the clone began.
        // Only the open folder tells the new clone from the old repository, and the form has to be
        // gone as well.
        ASSERT_TRUE(processEventsUntil([&] {
            return !nemora::testing::shownChild<QDialog>(&window.rootView(), QStringLiteral("cloneSheet")) &&
                   coordinator.route() == AppCoordinator::Route::repository &&
                   openFolder() == clone;
        })) << "open: " << openFolder().toStdString();
        EXPECT_TRUE(QFile::exists(clone + "/README.md"));
        // The form being hidden is not enough: the coordinator's own state must be cleared too, or
        // the next way would start with a clone still being presented.
        EXPECT_FALSE(coordinator.isPresentingClone());
    }
}

// Reads the source files themselves when the test runs, so a matching phrase in a comment fails it
// just as one in a shown text does. The word boundaries in the pattern keep words such as
// "standing" from matching.
TEST(ShellSourcesTest, NoStandInScreenIsLeft) {
    // A screen not built yet once showed a placeholder that said so.
    const QRegularExpression standIn(QStringLiteral("goes here|\\bstand-?ins?\\b|not (built|implemented) yet|coming soon"),
                                     QRegularExpression::CaseInsensitiveOption);
    // Collects each hit as file:number, so one run lists them all instead of ending at the first.
    QStringList found;
    for (const char* area : {"App", "Features"}) {
        QDirIterator files(QStringLiteral(NEMORA_SOURCE_DIR "/") + QString::fromLatin1(area),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            int number = 0;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine());
                // Raised before the match, so the first line of a file is reported as 1, as
                // editors count.
                ++number;
                if (standIn.match(line).hasMatch()) found << file.fileName() + ":" + QString::number(number);
            }
        }
    }
    EXPECT_EQ(found, QStringList());
}

}  // namespace clone_from_window_git_tests
