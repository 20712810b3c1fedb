// Two remotes with a branch of one name (a fork's origin and upstream): the
// sidebar's rows tell them apart, each row's menu names its own, and what is
// chosen there acts on that remote's branch alone.
#include "App/Shell/MainWindow.h"

#include "App/Shell/GitWindowWorld.h"
#include "App/Shell/MainView.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/ConfirmationDialog.h"
#include "Features/Sidebar/SidebarTreeModel.h"
#include "Features/Sidebar/SidebarTreeView.h"
#include "Support/PaintedText.h"
#include "Support/WindowClick.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace remote_branches_window_git_tests {

using namespace nemora;
using namespace nemora::testing;
using kelvane::testing::GitFixture;

namespace {

// Strips line ends and spaces from git's output. Failed output that is empty stays empty and so
// never equals a hash, which lets a polling check simply try again.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// A menu text may carry its shortcut after a tab and writes a literal ampersand twice. "Fetch &&
// Prune\tCtrl+F" becomes "Fetch & Prune", which can be compared with a localized title.
QString itemTitle(const QAction* action) {
    return action->text().section(QLatin1Char('\t'), 0, 0).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Every title of the menu and its submenus.
QStringList titlesOf(QMenu* menu) {
    QStringList titles;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        titles << itemTitle(action);
        if (action->menu()) titles << titlesOf(action->menu());
    }
    return titles;
}

// Searches the top level only, unlike titlesOf, and returns the first match. A missing title gives
// null, which choose() turns into a failure.
QAction* itemOf(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions()) {
        if (itemTitle(action) == title) return action;
    }
    return nullptr;
}

struct Scene {
    // Must stay ahead of `world`, which is constructed from it and destroyed before it.
    GitFixture git;
    GitWindowWorld world{git};
    std::string originMain;
    std::string upstreamMain;

    // main on origin; upstream's main one commit further.
    Scene() {
        git.commitFile("a.txt", "one\n", "first");
        git.pushToBareOrigin();
        const std::string upstream = (git.root() / "upstream.git").string();
        git.gitOK({"init", "-q", "--bare", upstream});
        git.gitOK({"remote", "add", "upstream", upstream});
        // The extra commit is made on a passing branch and pushed under the name main, so local
        // main never contains it. Deleting that branch needs -D, because its commit is not merged
        // into main. The hashes are read after the fetch and serve as the expected values for the
        // whole test.
        git.gitOK({"checkout", "-q", "-b", "ahead"});
        git.commitFile("b.txt", "two\n", "second");
        git.gitOK({"push", "-q", "upstream", "ahead:main"});
        git.gitOK({"checkout", "-q", "main"});
        git.gitOK({"branch", "-D", "ahead"});
        git.gitOK({"fetch", "-q", "--all"});
        originMain = rev("origin/main");
        upstreamMain = rev("upstream/main");
    }

    std::string rev(const std::string& what) const { return trimmed(git.gitOK({"rev-parse", what})); }

    SidebarTreeView* tree() const { return world.window->findChild<SidebarTreeView*>(); }
    SidebarTreeModel* model() const { return qobject_cast<SidebarTreeModel*>(tree()->model()); }

    // The sidebar's row of the remote branch `name`.
    QModelIndex rowOf(const std::string& name) const {
        // Walks the tree with a stack, starting from the invalid index that stands for the root.
        // The full ref name is compared and not the text on the row, so two remotes' main stay
        // distinct, and the section check leaves out local branches. Rows that do not match are
        // searched for children. An invalid index means that the row is not there yet, which lets
        // tests poll with isValid().
        std::vector<QModelIndex> pending{QModelIndex()};
        while (!pending.empty()) {
            const QModelIndex parent = pending.back();
            pending.pop_back();
            for (int row = 0; row < model()->rowCount(parent); ++row) {
                const QModelIndex index = model()->index(row, 0, parent);
                const SidebarRow* shown = model()->row(index);
                if (shown && shown->kind == SidebarRow::Kind::branch && shown->section == SidebarSection::remote &&
                    shown->ref && shown->ref->name == name) {
                    return index;
                }
                pending.push_back(index);
            }
        }
        return {};
    }

    QString drawn(const QModelIndex& index) const {
        // The row has to be scrolled into view first, or there would be nothing painted to read.
        // Its rectangle is then widened to the whole viewport, so that text drawn outside the
        // item's own indented area is read too.
        tree()->scrollTo(index);
        QRect band = tree()->visualRect(index);
        band.setLeft(0);
        band.setRight(tree()->viewport()->width());
        return paintedLine(tree()->viewport(), band).text;
    }

    // Right-clicks the row as Qt delivers it: to the viewport, at its centre.
    QMenu* menuOf(const QModelIndex& index) const {
        tree()->scrollTo(index);
        const QPoint point = tree()->visualRect(index).center();
        // Sending the event straight to the viewport would work even if another widget covered the
        // row, so it is checked first that a user's click would get there.
        EXPECT_TRUE(reachesThroughWindow(tree()->viewport(), point));
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, tree()->viewport()->mapToGlobal(point));
        QApplication::sendEvent(tree()->viewport(), &event);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    // Clicks at the action's place in the menu, as a user would, instead of triggering it. Both
    // pointers are checked here, so callers can pass on the results of menuOf() and itemOf()
    // unchecked.
    static void choose(QMenu* menu, QAction* action) {
        ASSERT_TRUE(menu && action);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    static void closeMenus() {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }

    ConfirmationDialog* question() const {
        for (auto* dialog : world.window->findChildren<ConfirmationDialog*>()) {
            if (dialog->isVisible()) return dialog;
        }
        return nullptr;
    }
};

}  // namespace

TEST(RemoteBranchesWindowGitTest, EachRemotesBranchIsNamedOnItsRowAndInItsMenu) {
    Scene s;
    s.world.open();
    ASSERT_TRUE(s.tree());
    ASSERT_TRUE(processEventsUntil([&] { return s.rowOf("upstream/main").isValid() && s.rowOf("origin/main").isValid(); }));
    // A row under a collapsed parent exists in the model but has no rectangle in the view, so it
    // could be neither read nor right-clicked.
    s.tree()->expandAll();
    drainEvents();
    const QModelIndex origin = s.rowOf("origin/main");
    const QModelIndex upstream = s.rowOf("upstream/main");
    EXPECT_NE(s.drawn(origin), s.drawn(upstream));
    EXPECT_TRUE(s.drawn(upstream).contains(QStringLiteral("upstream"))) << s.drawn(upstream).toStdString();

    for (const char* name : {"origin/main", "upstream/main"}) {
        SCOPED_TRACE(name);
        const QString own = QString::fromLatin1(name);
        const QString other = own.startsWith(QStringLiteral("origin")) ? QStringLiteral("upstream/main")
                                                                        : QStringLiteral("origin/main");
        QMenu* menu = s.menuOf(s.rowOf(name));
        ASSERT_TRUE(menu);
        const QStringList titles = titlesOf(menu);
        for (const char* key : {"contextMenu.remoteBranch.merge", "contextMenu.remoteBranch.rebaseCurrentOnto",
                                "contextMenu.remoteBranch.checkout", "contextMenu.remoteBranch.resetCurrentTo",
                                "contextMenu.remoteBranch.delete"}) {
            EXPECT_TRUE(titles.contains(Localized(QString::fromLatin1(key), own))) << key << ": "
                                                                                   << titles.join(" | ").toStdString();
        }
        // Submenu titles are included, so the other remote's branch may not turn up at any depth
        // of this menu.
        EXPECT_FALSE(titles.join(QLatin1Char('\n')).contains(other)) << titles.join(" | ").toStdString();
        Scene::closeMenus();
    }

    // Merging upstream's row brings upstream's commit, not origin's.
    QMenu* menu = s.menuOf(s.rowOf("upstream/main"));
    Scene::choose(menu, itemOf(menu, Localized(QStringLiteral("contextMenu.remoteBranch.merge"),
                                               QStringLiteral("upstream/main"))));
    // A merge commit, as every merge from a menu makes, whose other parent is upstream's.
    ASSERT_TRUE(processEventsUntil(
        [&] { return trimmed(s.git.git({"rev-parse", "--verify", "-q", "HEAD^2"}).out) == s.upstreamMain; },
        std::chrono::seconds(30)))
        << s.world.w.takeAlert().toStdString();
    EXPECT_EQ(s.rev("origin/main"), s.originMain);

    // Deleting origin's row deletes origin's branch only. Origin first
    // refuses to delete its current branch, in its own words.
    const std::string originBare = (s.git.root() / "origin.git").string();
    const std::string upstreamBare = (s.git.root() / "upstream.git").string();
    // The refusal has to come first, since the deletion that follows leaves no branch to refuse.
    // Origin's main is the current branch of that bare repository, which git protects until the
    // setting below is changed.
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "allowed");
        if (!refused) s.git.gitOK({"--git-dir", originBare, "config", "receive.denyDeleteCurrent", "ignore"});
        // Read before the menu is used, so that only a failure of this deletion can push the count
        // past it.
        const qsizetype failures = s.world.w.analytics->count(QStringLiteral("git_operation_failed"));
        // The row is looked up again in each round, because a model index is not meant to be kept
        // while the sidebar may reload.
        menu = s.menuOf(s.rowOf("origin/main"));
        Scene::choose(menu, itemOf(menu, Localized(QStringLiteral("contextMenu.remoteBranch.delete"),
                                                   QStringLiteral("origin/main"))));
        ASSERT_TRUE(processEventsUntil([&] { return s.question() != nullptr; }));
        ASSERT_TRUE(clickThroughWindow(s.question()->confirmButton()));
        if (refused) {
            ASSERT_TRUE(processEventsUntil(
                [&] { return s.world.w.analytics->count(QStringLiteral("git_operation_failed")) > failures; },
                std::chrono::seconds(30)));
            const std::string alert = s.world.w.takeAlert().toStdString();
            EXPECT_NE(alert.find("deletion of the current branch prohibited"), std::string::npos) << alert;
            EXPECT_EQ(alert.find("authenticate"), std::string::npos) << alert;
            continue;
        }
        // Asks the bare repository itself, since a missing origin/main in the local one would not
        // prove that the server's branch is gone.
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return s.git.git({"--git-dir", originBare, "rev-parse", "-q", "--verify", "refs/heads/main"}).exitCode != 0;
            },
            std::chrono::seconds(30)))
            << s.world.w.takeAlert().toStdString();
    }
    // Upstream is checked both on its server and in the local tracking ref, so a deletion sent to
    // the wrong remote would show in either place.
    EXPECT_EQ(trimmed(s.git.gitOK({"--git-dir", upstreamBare, "rev-parse", "refs/heads/main"})), s.upstreamMain);
    EXPECT_EQ(s.rev("upstream/main"), s.upstreamMain);
    EXPECT_EQ(s.world.w.takeAlert(), QString());
}

}  // namespace remote_branches_window_git_tests
