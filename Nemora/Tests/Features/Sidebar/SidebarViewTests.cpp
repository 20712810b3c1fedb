// The sidebar widget on the offscreen platform: searching, section and group
// expansion, workspace rows (hints, close on hover, inert while opening) and
// what clicks hand on.
#include "Features/Sidebar/SidebarView.h"

#include "Features/Sidebar/SidebarWorld.h"

#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/Sidebar/SidebarItemDelegate.h"
#include "Features/Sidebar/SidebarTreeModel.h"
#include "Features/Sidebar/SidebarTreeView.h"
#include "Support/NamedChild.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sidebar_view_tests {

using namespace nemora;
using namespace nemora::testing;
using kelvane::RefType;
using Kind = SidebarRow::Kind;

namespace {

// The constructor prepares the data and the model but no view, so a test can still change stored
// settings, workspaces or tracking before open() builds the widget that reads them.
struct ViewScene : SidebarWorld {
    explicit ViewScene(const QStringList& workspaceNames = {QStringLiteral("alpha"), QStringLiteral("beta"),
                                                             QStringLiteral("gamma")}) {
        setWorkspaces(workspaceNames);
        refs({"main", "feature/a", "feature/b", "fix/x"}, RefType::localBranch);
        refs({"origin/main", "origin/feature/a", "origin/feature/b"}, RefType::remoteBranch);
        refs({"v1"}, RefType::tag);
        repo.stashes = {kelvane::Stash("5a5a5a", 0, "WIP on main: tidy", {})};
        repo.load();
        model = makeModel();
    }
    // The view was built over the model, so it is destroyed first, and both go before the world
    // they draw on.
    ~ViewScene() {
        view.reset();
        model.reset();
    }

    // A second call replaces the view with a new one over the same model and defaults, as when the
    // window is opened again. Indexes and spies taken from the earlier view must not be used after
    // that. The wait for exposure matters because clicks and pictures need rows that are laid out
    // on screen.
    SidebarView& open() {
        view = std::make_unique<SidebarView>(*model, pending, defaults);
        view->resize(300, 900);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }
    // The view is dereferenced unchecked, so this and every helper built on it work only after
    // open().
    SidebarTreeModel& tree() { return view->model(); }

    // The first row, depth first, with this title (and kind, when given).
    QModelIndex row(const QString& title, std::optional<Kind> kind = std::nullopt,
                    const QModelIndex& parent = QModelIndex()) {
        // A row is tested before its children, and earlier siblings before later ones. "feature"
        // as a branch group therefore finds the local group, because the local section precedes
        // the remote one. To reach the remote group, pass the remote section as the parent. When
        // nothing matches, the result is an invalid index.
        for (int r = 0; r < tree().rowCount(parent); ++r) {
            const QModelIndex index = tree().index(r, 0, parent);
            const SidebarRow* data = tree().row(index);
            if (data->title == title && (!kind || data->kind == *kind)) return index;
            const QModelIndex found = row(title, kind, index);
            if (found.isValid()) return found;
        }
        return {};
    }
    QModelIndex section(SidebarSection s) { return tree().sectionIndex(s); }
    // Top-level rows are the sections themselves, so a section hidden by a search is simply
    // missing from the result.
    std::vector<SidebarSection> shownSections() {
        std::vector<SidebarSection> result;
        for (int r = 0; r < tree().rowCount(); ++r) result.push_back(tree().row(tree().index(r, 0))->section);
        return result;
    }
    bool expanded(const QModelIndex& index) { return view->treeView()->isExpanded(index); }
    QRect rect(const QModelIndex& index) {
        // Opening rows lays the list out again on a later turn.
        QCoreApplication::processEvents();
        return view->treeView()->visualRect(index);
    }

    // The default point is worked out after scrolling, because a row's rectangle is relative to
    // the viewport and moves with it. A point passed in was measured earlier and hits its target
    // only if the scrolling leaves the row where it was.
    void click(const QModelIndex& index, std::optional<QPoint> at = std::nullopt) {
        view->treeView()->scrollTo(index);
        QTest::mouseClick(view->treeView()->viewport(), Qt::LeftButton, {}, at.value_or(rect(index).center()));
    }
    // The first click has its full effect, such as revealing a ref, before the double click
    // arrives. Tests that count signals have to allow for it.
    void doubleClick(const QModelIndex& index) {
        view->treeView()->scrollTo(index);
        // As a pointer does it: a click, then the second press comes as a double click.
        QTest::mouseClick(view->treeView()->viewport(), Qt::LeftButton, {}, rect(index).center());
        // The rectangle is read again because the first click may have changed the layout.
        QTest::mouseDClick(view->treeView()->viewport(), Qt::LeftButton, {}, rect(index).center());
    }
    // The move event goes straight to the viewport, so the result does not depend on where the
    // real pointer is. No button is held, which keeps it a hover and not a drag.
    void hover(const QModelIndex& index) {
        const QPointF point = rect(index).center();
        QMouseEvent move(QEvent::MouseMove, point, view->treeView()->viewport()->mapToGlobal(point), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->treeView()->viewport(), &move);
    }
    QLineEdit& searchField() const {
        return nemora::testing::namedChild<QLineEdit>(view.get(), QStringLiteral("sidebarSearchField"));
    }
    // The whole text is replaced in one step, so the list is filtered once for the final query and
    // not for each letter. An empty string ends the search.
    void type(const QString& text) { searchField().setText(text); }
    // The titles of the prefix groups shown open, anywhere in the list.
    QStringList openGroups(const QModelIndex& parent = QModelIndex()) {
        // Children are visited even under closed rows, so a group left open inside a closed
        // section is still reported.
        QStringList result;
        for (int r = 0; r < tree().rowCount(parent); ++r) {
            const QModelIndex index = tree().index(r, 0, parent);
            if (tree().row(index)->kind == Kind::branchGroup && expanded(index)) result << tree().row(index)->title;
            result << openGroups(index);
        }
        return result;
    }

    // The view keeps working with this store, so it is declared before the view: members are
    // destroyed in reverse order, and the store has to last longer.
    PendingConfirmationStore pending;
    std::unique_ptr<SidebarViewModel> model;
    std::unique_ptr<SidebarView> view;
};

// The order is the one shown on screen, and the comparisons depend on it.
const std::vector<SidebarSection> everySection{SidebarSection::workspaces, SidebarSection::local,
                                               SidebarSection::remote, SidebarSection::stashes,
                                               SidebarSection::tags};

TEST(SidebarViewTest, ASearchOpensWhatMatchesAndClearingItClosesEveryGroup) {
    ViewScene s;
    // The value is stored before open() because a view takes its starting state from the defaults.
    // Sections without a stored value, such as local, start open.
    s.defaults.setBool(QStringLiteral("sidebar.section.tags"), false);
    s.open();
    EXPECT_EQ(s.shownSections(), everySection);
    EXPECT_FALSE(s.expanded(s.section(SidebarSection::tags)));
    EXPECT_TRUE(s.expanded(s.section(SidebarSection::local)));

    // The user opens the local group before searching.
    const QModelIndex localFeature = s.row(QStringLiteral("feature"), Kind::branchGroup);
    s.click(localFeature);
    EXPECT_TRUE(s.expanded(localFeature));
    // The remote section is passed as the parent because a search from the top would stop at the
    // local group of the same title.
    const QModelIndex remoteFeature =
        s.row(QStringLiteral("feature"), Kind::branchGroup, s.section(SidebarSection::remote));
    EXPECT_FALSE(s.expanded(remoteFeature)) << "local and remote groups open independently";

    // "feature" occurs in two local and two remote branches but in no workspace, stash or tag, so
    // just those two sections remain.
    s.type(QStringLiteral("feature"));
    EXPECT_EQ(s.shownSections(), (std::vector<SidebarSection>{SidebarSection::local, SidebarSection::remote}));
    for (SidebarSection shown : s.shownSections()) EXPECT_TRUE(s.expanded(s.section(shown)));
    // Rows are looked up again after each query, since an index taken before the list changed may
    // no longer point at its row.
    EXPECT_TRUE(s.expanded(s.row(QStringLiteral("feature"), Kind::branchGroup, s.section(SidebarSection::remote))));

    // The tags section is stored as closed, and "v1" matches only there. Left closed, it would
    // hide the single result.
    s.type(QStringLiteral("v1"));
    EXPECT_EQ(s.shownSections(), std::vector<SidebarSection>{SidebarSection::tags});
    EXPECT_TRUE(s.expanded(s.section(SidebarSection::tags))) << "open during a search whatever is stored";

    s.type(QString());
    EXPECT_EQ(s.shownSections(), everySection);
    EXPECT_FALSE(s.expanded(s.section(SidebarSection::tags)));
    EXPECT_TRUE(s.expanded(s.section(SidebarSection::local)));
    EXPECT_FALSE(s.expanded(s.row(QStringLiteral("feature"), Kind::branchGroup))) << "groups opened earlier close too";
    EXPECT_EQ(s.openGroups(), QStringList());
    EXPECT_EQ(s.defaults.boolean(QStringLiteral("sidebar.section.tags")), false) << "the search left it alone";
    // The local section was open by default and no click touched its header, so no key may exist
    // for it. Writing one during the search would turn a default into a choice the user never
    // made.
    EXPECT_FALSE(s.defaults.contains(QStringLiteral("sidebar.section.local")));
    // "fix/x" is alone under its prefix, so it has a row of its own under the whole name and stays
    // reachable while all groups are closed.
    EXPECT_TRUE(s.row(QStringLiteral("fix/x")).isValid());
}

// Two rules meet here. Matching trims the query, so a single space filters nothing out, while the
// command rows and the groups react to the field holding any text at all.
TEST(SidebarViewTest, OnlySpacesFilterNothingButHideTheCommandsAndCloseTheGroups) {
    ViewScene s;
    s.defaults.setBool(QStringLiteral("sidebar.section.stashes"), false);
    s.open();
    const QModelIndex group = s.row(QStringLiteral("feature"), Kind::branchGroup);
    s.click(group);
    ASSERT_TRUE(s.expanded(group));
    ASSERT_TRUE(s.row(QStringLiteral("Open Repository…")).isValid());

    s.type(QStringLiteral(" "));
    EXPECT_EQ(s.shownSections(), everySection);
    // A query of spaces does not force sections open, so the stored closed state still applies,
    // unlike in a search that has something to match.
    EXPECT_FALSE(s.expanded(s.section(SidebarSection::stashes)));
    EXPECT_FALSE(s.expanded(s.row(QStringLiteral("feature"), Kind::branchGroup)));
    // Three rows are the three workspaces alone; "Open Repository…" was among them before the
    // space was typed.
    EXPECT_EQ(s.tree().rowCount(s.section(SidebarSection::workspaces)), 3) << "the commands are hidden";
    EXPECT_EQ(s.model->filteredLocalBranches().size(), 4u);
}

TEST(SidebarViewTest, SectionStatesPersistIntoANewViewAndASearchDoesNotWriteThem) {
    // The workspaces section is stored under "repositories", which differs from its name in the
    // code. Changing the key would lose the state users have already saved.
    const QString key = QStringLiteral("sidebar.section.repositories");
    ViewScene s;
    s.open();
    s.click(s.section(SidebarSection::workspaces));
    EXPECT_FALSE(s.expanded(s.section(SidebarSection::workspaces)));
    EXPECT_EQ(s.defaults.boolean(key), false);

    // The new view shares nothing with the old one but the model, the store and the defaults, so
    // the closed section must have come from the stored value.
    s.open();
    EXPECT_FALSE(s.expanded(s.section(SidebarSection::workspaces))) << "a new view starts as the user left it";
    EXPECT_TRUE(s.expanded(s.section(SidebarSection::remote)));

    // Headers clicked during a search store nothing.
    s.type(QStringLiteral("a"));
    // The letter "a" keeps both sections on screen, so their headers can be clicked. Those clicks
    // may change what the search shows, but afterwards the workspaces key is still false and
    // remote still has no key.
    s.click(s.section(SidebarSection::remote));
    s.click(s.section(SidebarSection::workspaces));
    s.type(QString());
    EXPECT_EQ(s.defaults.boolean(key), false);
    EXPECT_FALSE(s.defaults.contains(QStringLiteral("sidebar.section.remote")));
    EXPECT_FALSE(s.expanded(s.section(SidebarSection::workspaces)));
}

TEST(SidebarViewTest, WorkspaceHintsNameTheirPlaceAmongAllWorkspaces) {
    struct Case {
        int count;
        // Hint per workspace in name order; "" for none.
        std::vector<QString> hints;
    };
    const auto ctrl = [](int n) { return QStringLiteral("Ctrl+%1").arg(n); };
    // The first eight places get Ctrl+1 to Ctrl+8, and Ctrl+9 belongs to the last workspace. With
    // nine that is ws8, the ninth. With ten, ws8 has no hint and ws9 takes Ctrl+9.
    std::vector<QString> first8;
    for (int n = 1; n <= 8; ++n) first8.push_back(ctrl(n));
    auto nine = first8;
    nine.push_back(ctrl(9));
    auto ten = first8;
    ten.push_back(QString());
    ten.push_back(ctrl(9));
    const std::vector<Case> cases{{8, first8}, {9, nine}, {10, ten}};
    for (const auto& c : cases) {
        QStringList names;
        // Numbering stops at ws9, so every name has one digit and name order equals number order.
        // A "ws10" would sort before "ws2" and upset the expected hints.
        for (int n = 0; n < c.count; ++n) names.append(QStringLiteral("ws%1").arg(n));
        ViewScene s(names);
        s.open();
        std::vector<QString> hints;
        for (const QString& name : names) {
            hints.push_back(s.row(name, Kind::workspace).data(SidebarTreeModel::shortcutRole).toString());
        }
        EXPECT_EQ(hints, c.hints) << c.count << " workspaces";

        // A match keeps the hint of its place in the full list.
        s.type(QStringLiteral("ws2"));
        // ws2 is third in the full list, so it keeps Ctrl+3 even as the only row shown. Counting
        // the matches would give Ctrl+1, which opens ws0.
        EXPECT_EQ(s.row(QStringLiteral("ws2"), Kind::workspace).data(SidebarTreeModel::shortcutRole).toString(), ctrl(3));
    }
}

TEST(SidebarViewTest, WorkspacesOfOneFolderNameShowTheFolderHoldingEach) {
    ViewScene s;
    auto at = [](const char* path) { return QUrl::fromLocalFile(QString::fromLatin1(path)); };
    // The list replaces the three default workspaces. Both "app" folders need their parent to be
    // told apart, and the trailing slash must not count as a level: /home/me/work/app/ gives
    // "work", not "app". "tools" is unique and keeps its plain name.
    s.workspaces.setWorkspaces({Workspace{QStringLiteral("app"), at("/home/me/work/app/"), {}},
                                Workspace{QStringLiteral("app"), at("/home/me/personal/app/"), {}},
                                Workspace{QStringLiteral("tools"), at("/home/me/work/tools/"), {}}});
    s.open();
    const QString dash = QStringLiteral(" \u2014 ");
    EXPECT_TRUE(s.row(QStringLiteral("app") + dash + QStringLiteral("work"), Kind::workspace).isValid());
    EXPECT_TRUE(s.row(QStringLiteral("app") + dash + QStringLiteral("personal"), Kind::workspace).isValid());
    EXPECT_TRUE(s.row(QStringLiteral("tools"), Kind::workspace).isValid());
    // Found by a search, each keeps its holder beside its name.
    s.type(QStringLiteral("app"));
    // The holder's name has to survive filtering, because both "app" rows match and would
    // otherwise look the same.
    EXPECT_TRUE(s.row(QStringLiteral("app") + dash + QStringLiteral("work"), Kind::workspace).isValid());
}

TEST(SidebarViewTest, TheCloseButtonShowsAndWorksOnlyOnAHoveredRow) {
    ViewScene s;
    s.open();
    QSignalSpy selected(s.view.get(), &SidebarView::workspaceSelected);
    QSignalSpy closed(s.view.get(), &SidebarView::workspaceCloseRequested);
    const QModelIndex beta = s.row(QStringLiteral("beta"), Kind::workspace);
    // The button's place is derived from the row's rectangle, so it is known even while the button
    // is not drawn.
    const QPoint closeButton = SidebarItemDelegate::closeButtonRect(s.rect(beta)).center();

    const QImage plain = s.view->treeView()->viewport()->grab(s.rect(beta)).toImage();
    // With no mouse move before it, a click on the button's spot counts as a click on the row and
    // selects the workspace.
    s.click(beta, closeButton);
    EXPECT_EQ(closed.count(), 0) << "without hover the button cannot be clicked";
    EXPECT_EQ(selected.count(), 1);

    s.hover(beta);
    const QImage hovered = s.view->treeView()->viewport()->grab(s.rect(beta)).toImage();
    EXPECT_NE(plain, hovered);
    s.click(beta, closeButton);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).value<Workspace>().name, QStringLiteral("beta"));
    // The count is still one from the first click, so closing a workspace does not select it as
    // well.
    EXPECT_EQ(selected.count(), 1);
}

TEST(SidebarViewTest, WorkspaceRowsAreDimmedAndInertWhileOneOpens) {
    ViewScene s;
    s.open();
    // The selected workspace is the one treated as being opened, which is why alpha stays undimmed
    // below. Selecting it before the first pictures keeps its highlight out of the comparison.
    s.view->setSelectedWorkspace(workspaceNamed(QStringLiteral("alpha"), 0));
    QSignalSpy selected(s.view.get(), &SidebarView::workspaceSelected);
    const QModelIndex alpha = s.row(QStringLiteral("alpha"), Kind::workspace);
    const QModelIndex beta = s.row(QStringLiteral("beta"), Kind::workspace);
    // Dimming exists only in what is painted, so the rows are compared pixel by pixel.
    const auto picture = [&](const QModelIndex& index) {
        return s.view->treeView()->viewport()->grab(s.rect(index)).toImage();
    };
    const QImage alphaBefore = picture(alpha);
    const QImage betaBefore = picture(beta);

    s.view->setLoading(true);
    EXPECT_EQ(picture(alpha), alphaBefore) << "the workspace being opened keeps full strength";
    EXPECT_NE(picture(beta), betaBefore);
    // Both rows ignore clicks while loading, including alpha, which is drawn at full strength.
    s.click(beta);
    s.click(alpha);
    EXPECT_EQ(selected.count(), 0);

    s.view->setLoading(false);
    EXPECT_EQ(picture(beta), betaBefore);
    // Only "beta" contains a "b". The row is looked up again because filtering has moved it.
    s.type(QStringLiteral("b"));
    s.click(s.row(QStringLiteral("beta"), Kind::workspace));
    // A count of one also shows that the clicks made while loading were dropped and not held back
    // until it ended.
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).value<Workspace>().name, QStringLiteral("beta"));
    EXPECT_TRUE(s.searchField().text().isEmpty()) << "choosing a workspace clears the search";
}

TEST(SidebarViewTest, ClicksRevealRefsAndRowsTheirCommands) {
    ViewScene s;
    // The tracking is set before the refresh so that the model sees feature/a one commit ahead of
    // its remote branch and none behind.
    s.repo.tracks("feature/a", "origin/feature/a", 1, 0);
    s.repo.refreshBranches();
    s.open();
    QSignalSpy refs(s.view.get(), &SidebarView::refSelected);
    QSignalSpy clone(s.view.get(), &SidebarView::cloneRequested);
    QSignalSpy open(s.view.get(), &SidebarView::openRequested);

    s.click(s.row(QStringLiteral("WIP on main: tidy")));
    s.click(s.row(QStringLiteral("v1")));
    // The remote section is given because the local "main" comes first. The row's title is just
    // "main", but the signal must carry "origin/main", or the local branch would be revealed.
    s.click(s.row(QStringLiteral("main"), Kind::branch, s.section(SidebarSection::remote)));
    s.click(s.row(QStringLiteral("Clone Repository…")));
    s.click(s.row(QStringLiteral("Open Repository…")));
    std::vector<QString> revealed;
    for (const auto& args : refs) revealed.push_back(args.at(0).toString());
    // A stash is revealed by its id and not by the message on its row, while tags and remote
    // branches go by their full names.
    EXPECT_EQ(revealed, (std::vector<QString>{QStringLiteral("5a5a5a"), QStringLiteral("v1"),
                                              QStringLiteral("origin/main")}));
    EXPECT_EQ(clone.count(), 1);
    EXPECT_EQ(open.count(), 1);

    // The current branch is marked; remote rows never are.
    EXPECT_TRUE(s.row(QStringLiteral("main"), Kind::branch).data(SidebarTreeModel::isCurrentRole).toBool());
    EXPECT_EQ(s.row(QStringLiteral("main"), Kind::branch).data(SidebarTreeModel::iconRole).toString(),
              QStringLiteral("checkmark.circle.fill"));

    // A remote branch whose local twin is ahead asks before resetting it.
    const QModelIndex remoteGroup = s.row(QStringLiteral("feature"), Kind::branchGroup, s.section(SidebarSection::remote));
    // The group starts closed, and its rows have no place on screen to double-click until it is
    // opened.
    s.click(remoteGroup);
    // The status is checked first because the question depends on it: resetting a local branch
    // that is ahead would drop its own commit.
    EXPECT_EQ(s.model->branchSyncStatus("feature/a"), BranchSyncStatus::ahead);
    s.doubleClick(s.row(QStringLiteral("a"), Kind::branch, remoteGroup));
    // The value is dereferenced next, so the test has to stop here if no question was asked.
    ASSERT_TRUE(s.pending.value().has_value());
    const PendingConfirmationAction asked{
        PendingConfirmationAction::CheckoutAndResetToRemote{"feature/a", "origin/feature/a", "c1"}};
    EXPECT_EQ(*s.pending.value(), asked);
    // The store is emptied so that the stash check below cannot be met by the answer to the double
    // click.
    s.pending.setValue(std::nullopt);

    // Every ref row has its menu; a stash's drop only asks.
    auto stashMenu = s.view->contextMenuItems(s.row(QStringLiteral("WIP on main: tidy")));
    EXPECT_FALSE(stashMenu.empty());
    for (const auto& item : stashMenu) {
        // The item is found by the key of its title, so neither the display language nor the order
        // of the menu matters.
        if (item.title.key == QStringLiteral("confirmDialog.dropStash.confirm")) item.trigger();
    }
    // Triggering the item leaves a pending question naming the stash by id; the drop itself waits
    // for the answer.
    EXPECT_EQ(s.pending.value(), std::optional<PendingConfirmationAction>(PendingConfirmationAction::DropStash{"5a5a5a"}));
    EXPECT_FALSE(s.view->contextMenuItems(s.row(QStringLiteral("v1"))).empty());
    EXPECT_FALSE(s.view->contextMenuItems(s.row(QStringLiteral("fix/x"))).empty());
    EXPECT_EQ(s.view->contextMenuItems(s.row(QStringLiteral("alpha"), Kind::workspace)).size(), 2u);
    s.pending.setValue(std::nullopt);
}

TEST(SidebarViewTest, CtrlShiftFMovesTheFocusIntoTheSearchField) {
    ViewScene s;
    s.open();
    // Keyboard focus and shortcuts depend on the window being active, so the test waits for that
    // before pressing anything.
    QApplication::setActiveWindow(s.view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.view.get()));
    // Focus is placed in the tree first. Had the field been focused from the start, the final
    // check would pass without the shortcut doing anything.
    s.view->treeView()->setFocus();
    QTest::keyClick(s.view.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(s.searchField().hasFocus());
}

}  // namespace

}  // namespace sidebar_view_tests
