// The toolbar over a scripted repository: what each sync status and each
// running remote operation enables, spins and badges; the undo and redo
// tooltips; and which keys reach the buttons.
#include "Features/Toolbar/ToolbarView.h"

#include "Core/Git/RepositoryUIState.h"
#include "Core/Utilities/Localized.h"
#include "Features/Shortcuts/KeyboardShortcutsView.h"
#include "Features/Toolbar/CountBadgeToolbarButton.h"
#include "Features/Toolbar/CreateRefToolbarButton.h"
#include "Features/Toolbar/ToolbarWorld.h"
#include "Support/WindowClick.h"

#include <gtest/gtest.h>

#include <optional>

namespace toolbar_view_tests {

using namespace nemora;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::ToolbarWorld;
using Protocol = kelvane::GitRepositoryProtocol;

namespace {

// What the three remote buttons show.
struct Remote {
    // The fields are filled by position in the tables and in shown(), so their order is part of
    // the contract: swapping two of the same type would compile and compare the wrong things.
    bool fetchEnabled;
    bool fetchSpins;
    bool pullEnabled;
    bool pullSpins;
    // Empty means that no badge is shown, which differs from a badge reading 0.
    std::optional<std::int64_t> pullBadge;
    bool pushEnabled;
    bool pushSpins;
    std::optional<std::int64_t> pushBadge;
    // Compares the eight fields together, so a single expectation also catches a change in a
    // button the case is not about.
    friend bool operator==(const Remote&, const Remote&) = default;
};

// Lets a failed comparison print readable values: enabled, spinning, then the badge or a dash. The
// "ahead" case below prints as "fetch 10 pull 00- push 102".
std::ostream& operator<<(std::ostream& out, const Remote& r) {
    const auto badge = [](const std::optional<std::int64_t>& b) { return b ? std::to_string(*b) : std::string("-"); };
    return out << "fetch " << r.fetchEnabled << r.fetchSpins << " pull " << r.pullEnabled << r.pullSpins
               << badge(r.pullBadge) << " push " << r.pushEnabled << r.pushSpins << badge(r.pushBadge);
}

// Takes a snapshot at the moment of the call and processes no events itself, so a test has to let
// pending changes through first, as open() and settle() do.
Remote shown(const ToolbarView& toolbar) {
    return Remote{toolbar.findChild<ToolbarButton*>(QStringLiteral("fetchButton"))->isEnabled(),
                  toolbar.findChild<ToolbarButton*>(QStringLiteral("fetchButton"))->isLoading(),
                  toolbar.findChild<CountBadgeToolbarButton*>(QStringLiteral("pullButton"))->isEnabled(),
                  toolbar.findChild<CountBadgeToolbarButton*>(QStringLiteral("pullButton"))->isLoading(),
                  toolbar.findChild<CountBadgeToolbarButton*>(QStringLiteral("pullButton"))->badge(),
                  toolbar.findChild<CountBadgeToolbarButton*>(QStringLiteral("pushButton"))->isEnabled(),
                  toolbar.findChild<CountBadgeToolbarButton*>(QStringLiteral("pushButton"))->isLoading(),
                  toolbar.findChild<CountBadgeToolbarButton*>(QStringLiteral("pushButton"))->badge()};
}

}  // namespace

TEST(ToolbarViewTest, EachSyncStatusEnablesAndBadgesPullAndPushByItsOwnRule) {
    constexpr auto none = std::nullopt;
    // Pull needs commits to fetch in and push needs something to send. With 2 ahead and 0 behind,
    // pull is off and push shows 2; with 0 and 3, push is off and pull shows 3.
    const struct {
        const char* name;
        std::optional<std::pair<int, int>> aheadBehind;  // none: no upstream
        // Kept apart from the counts so that a case can have an upstream with differences and
        // still no current branch.
        bool detached;
        Remote expected;
    } cases[] = {
        {"ahead", std::pair{2, 0}, false, {true, false, false, false, none, true, false, 2}},
        {"behind", std::pair{0, 3}, false, {true, false, true, false, 3, false, false, none}},
        // Both can run; only pull shows a count: push would be refused.
        {"diverged", std::pair{2, 3}, false, {true, false, true, false, 3, true, false, none}},
        {"synced", std::pair{0, 0}, false, {true, false, false, false, none, false, false, none}},
        // Pushing makes the upstream.
        {"no upstream", std::nullopt, false, {true, false, false, false, none, true, false, none}},
        // The counts of the branch HEAD left do not count.
        {"detached", std::pair{2, 3}, true, {true, false, false, false, none, false, false, none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolbarWorld w;
        // Set before open(), which loads the repository, so the first state the toolbar shows
        // already has these counts.
        if (c.aheadBehind) w.tracks("main", "origin/main", c.aheadBehind->first, c.aheadBehind->second);
        if (c.detached) {
            std::lock_guard lock(w.mutex);
            // The tracking of main stays in place; only HEAD stops naming it. That way the missing
            // badges come from the detached HEAD and not from missing counts.
            w.headBranch.reset();
        }
        w.open();
        EXPECT_EQ(shown(*w.toolbar), c.expected);
        // Checks the model as well as the buttons: without a branch there is no name to show.
        EXPECT_EQ(w.model->currentBranchName().has_value(), !c.detached);
    }
}

// Remote work needs an origin, of any host, and git's own credentials: no
// account. Without an origin there is nothing to fetch from or push to.
TEST(ToolbarViewTest, RemoteButtonsNeedAnOriginButNoAccount) {
    constexpr auto none = std::nullopt;
    // The branch is 2 ahead and 3 behind in each case, so both pull and push would be possible by
    // the counts. The pull badge stays at 3 even with no remote, because the counts do not depend
    // on the origin; only the enabling does.
    const struct {
        const char* name;
        const char* config;  // the repository's .git/config
        bool signedIn;
        Remote expected;
    } cases[] = {
        {"no remote", "[core]\n\tbare = false\n", false, {false, false, false, false, 3, false, false, none}},
        {"origin at a path", "[remote \"origin\"]\n\turl = /srv/git/repo.git\n", false,
         {true, false, true, false, 3, true, false, none}},
        {"origin on GitHub, signed out", "[remote \"origin\"]\n\turl = https://github.com/owner/repo.git\n", false,
         {true, false, true, false, 3, true, false, none}},
        {"origin on GitHub, signed in", "[remote \"origin\"]\n\turl = git@github.com:owner/repo.git\n", true,
         {true, false, true, false, 3, true, false, none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolbarWorld w;
        // Replaces the GitHub origin that the world's constructor wrote. The file is closed before
        // open() loads the repository, so the text is on disk by then.
        QFile config(QString::fromStdString((w.path / ".git" / "config").string()));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(c.config);
        config.close();
        w.auth.signedIn = c.signedIn;
        w.tracks("main", "origin/main", 2, 3);
        w.open();
        EXPECT_EQ(shown(*w.toolbar), c.expected);
        // The case without a remote ends here, as there is no enabled push button to click.
        if (!c.expected.pushEnabled) continue;

        // A click where the push button is on screen pushes, signed in or not.
        QWidget* button = w.toolbar->findChild<CountBadgeToolbarButton*>(QStringLiteral("pushButton"));
        // The click is aimed at a point in the window, not at the button. If another widget lay
        // over the button, childAt would return that one and the assertion would fail.
        const QPoint centre = button->mapTo(&w.window, button->rect().center());
        QWidget* hit = w.window.childAt(centre);
        // The widget found may be a child inside the button, which is just as good a place to
        // click.
        ASSERT_TRUE(hit == button || button->isAncestorOf(hit));
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&w.window, centre));
        // Waits for the push to reach the engine and for the actions to settle, so an alert raised
        // by the push would already be counted below.
        ASSERT_TRUE(processEventsUntil([&] { return w.fake->callCount(&Protocol::push) == 1 && w.actionsSettled(); }));
        EXPECT_EQ(w.alerts.shownCount(), 0);
    }
}

TEST(ToolbarViewTest, ARunningOperationSpinsItsButtonAndHoldsBackTheOthersByTheRules) {
    ToolbarWorld w;
    // With 2 ahead and 3 behind, fetch, pull and push all start out enabled, so a button found
    // disabled later was turned off by the running operation.
    w.tracks("main", "origin/main", 2, 3);
    w.open();

    {
        SCOPED_TRACE("fetch");
        // A fetch holds back only another fetch.
        auto fetching = w.fake->hold(&Protocol::fetch);
        EXPECT_TRUE(
            nemora::testing::clickThroughWindow(w.toolbar->findChild<ToolbarButton*>(QStringLiteral("fetchButton"))));
        // The hold stops the engine call once it has been entered, so the toolbar can be looked at
        // in the middle of the operation without racing its end.
        fetching.waitUntilEntered();
        w.settle();
        EXPECT_EQ(shown(*w.toolbar), (Remote{false, true, true, false, 3, true, false, std::nullopt}));
        fetching.release();
        // The next block needs an idle toolbar, so this waits until the spinner is gone and not
        // merely until the call is released.
        ASSERT_TRUE(processEventsUntil(
            [&] { return !w.toolbar->findChild<ToolbarButton*>(QStringLiteral("fetchButton"))->isLoading(); }));
        EXPECT_EQ(w.fake->callCount(&Protocol::fetch), 1);
    }
    {
        SCOPED_TRACE("pull");
        // Holds a second operation on the same toolbar. Unlike the fetch above, a pull turns off
        // the other two buttons as well.
        auto pulling = w.fake->hold(&Protocol::pull);
        EXPECT_TRUE(nemora::testing::clickThroughWindow(
            w.toolbar->findChild<CountBadgeToolbarButton*>(QStringLiteral("pullButton"))));
        pulling.waitUntilEntered();
        w.settle();
        // The pull badge goes while its pull runs; nothing else may start.
        EXPECT_EQ(shown(*w.toolbar), (Remote{false, false, false, true, std::nullopt, false, false, std::nullopt}));
        pulling.release();
        // The spinner and the action are waited for together, since the push block starts from a
        // repository with nothing running.
        ASSERT_TRUE(processEventsUntil([&] {
            return w.actionsSettled() &&
                   !w.toolbar->findChild<CountBadgeToolbarButton*>(QStringLiteral("pullButton"))->isLoading();
        }));
    }
    {
        SCOPED_TRACE("push");
        // While the branch is diverged the push button has no badge, so the counts go to 4 ahead
        // and 0 behind. The toolbar is already open, and refreshBranches() brings it the new
        // numbers.
        w.tracks("main", "origin/main", 4, 0);
        w.refreshBranches();
        w.settle();
        // Makes sure that the badge is there first; otherwise its absence during the push would
        // prove nothing.
        ASSERT_EQ(w.toolbar->findChild<CountBadgeToolbarButton*>(QStringLiteral("pushButton"))->badge(), 4);
        auto pushing = w.fake->hold(&Protocol::push);
        EXPECT_TRUE(nemora::testing::clickThroughWindow(
            w.toolbar->findChild<CountBadgeToolbarButton*>(QStringLiteral("pushButton"))));
        pushing.waitUntilEntered();
        w.settle();
        // The badge goes from 4 to none while the push spins, and fetch and pull are held back
        // too.
        EXPECT_EQ(shown(*w.toolbar), (Remote{false, false, false, false, std::nullopt, false, true, std::nullopt}));
        // A second press of the key cannot start another push.
        w.press(ToolbarView::pushShortcut);
        pushing.release();
        ASSERT_TRUE(processEventsUntil([&] {
            return w.actionsSettled() &&
                   !w.toolbar->findChild<CountBadgeToolbarButton*>(QStringLiteral("pushButton"))->isLoading();
        }));
        EXPECT_EQ(w.fake->callCount(&Protocol::push), 1);
    }
}

TEST(ToolbarViewTest, UndoAndRedoTooltipsNameTheRecordTheyWouldReverse) {
    ToolbarWorld w;
    w.open();
    auto* undo = w.toolbar->findChild<ToolbarButton*>(QStringLiteral("undoButton"));
    auto* redo = w.toolbar->findChild<ToolbarButton*>(QStringLiteral("redoButton"));
    const QString undoKey = QStringLiteral("Ctrl+Z");

    EXPECT_FALSE(undo->isEnabled());
    // A tooltip is the help text, a space and the key. With an empty history the text is the
    // general one, as there is no record to name.
    EXPECT_EQ(undo->toolTip(), Localized(QStringLiteral("toolbar.undo.help.none")) + " " + undoKey);
    EXPECT_FALSE(redo->isEnabled());

    int undone = 0;
    auto& history = w.context().actionHistory();
    // Two records are needed to see the order. The later one is undone first, and only it has a
    // counter, so a count of 1 shows that the tag's record ran.
    history.record(w.record(QStringLiteral("Create Branch “a”")));
    history.record(w.record(QStringLiteral("Create Tag “v1”"), &undone));
    w.settle();
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->toolTip(),
              Localized(QStringLiteral("toolbar.undo.help.named"), QStringLiteral("Create Tag “v1”")) + " " + undoKey);
    EXPECT_EQ(w.model->undoActionName(), QStringLiteral("Create Tag “v1”"));
    // Recording gives nothing to redo; that takes an undo.
    EXPECT_FALSE(w.model->canRedo());

    EXPECT_TRUE(nemora::testing::clickThroughWindow(undo));
    // After the undo the records have changed places: the tag is now what redo would repeat, and
    // the branch below it is next for undo.
    ASSERT_TRUE(processEventsUntil([&] { return w.actionsSettled() && redo->isEnabled(); }));
    EXPECT_EQ(undone, 1);
    EXPECT_TRUE(redo->toolTip().startsWith(
        Localized(QStringLiteral("toolbar.redo.help.named"), QStringLiteral("Create Tag “v1”"))));
    EXPECT_TRUE(undo->toolTip().startsWith(
        Localized(QStringLiteral("toolbar.undo.help.named"), QStringLiteral("Create Branch “a”"))));
}

TEST(ToolbarViewTest, UndoKeyBelongsToAFocusedTextFieldAndReachesTheButtonOtherwise) {
    ToolbarWorld w;
    w.open();
    int undone = 0;
    // A record has to exist, or the undo button would be disabled and the key would do nothing
    // wherever the focus was.
    w.context().actionHistory().record(w.record(QStringLiteral("Commit"), &undone));
    w.settle();

    // The key goes to the focused field, which keeps it for its own undo even though nothing was
    // typed there.
    w.field->setFocus();
    w.press(ToolbarView::undoShortcut);
    drainEvents();
    EXPECT_EQ(undone, 0);

    // Takes the keyboard out of the text field, so the same key now reaches the undo button and
    // runs the record once.
    w.toolbar->findChild<ToolbarButton*>(QStringLiteral("fetchButton"))->setFocus();
    w.field->clearFocus();
    w.press(ToolbarView::undoShortcut);
    ASSERT_TRUE(processEventsUntil([&] { return undone == 1 && w.actionsSettled(); }));
}

TEST(ToolbarViewTest, KeysReachTheirButtonsAndTheTerminalKeyIsLeftToTheMenu) {
    ToolbarWorld w;
    // With 0 ahead and 1 behind, pull is enabled and push is not, which lets one setup test a key
    // that works and a key that must do nothing.
    w.tracks("main", "origin/main", 0, 1);
    w.open();
    w.toolbar->findChild<ToolbarButton*>(QStringLiteral("fetchButton"))->setFocus();

    w.press(ToolbarView::fetchShortcut);
    ASSERT_TRUE(processEventsUntil([&] { return w.fake->callCount(&Protocol::fetch) == 1 && w.actionsSettled(); }));
    w.press(ToolbarView::pullShortcut);
    // A running pull would also turn push off. Waiting for it to end leaves the sync status as the
    // reason why the push key does nothing.
    ASSERT_TRUE(processEventsUntil([&] { return w.fake->callCount(&Protocol::pull) == 1 && w.actionsSettled(); }));
    // Behind: push is off, and so is its key.
    w.press(ToolbarView::pushShortcut);
    drainEvents();
    // The count is read after the queued events have run, so a push started by the key would have
    // had its turn.
    EXPECT_EQ(w.fake->callCount(&Protocol::push), 0);

    // The counter goes up in the callback that open() hands to the toolbar. The key leaves it at
    // 0, while a click on the button brings it to 1, even though the tooltip names that key.
    w.press(ToolbarView::terminalShortcut);
    drainEvents();
    EXPECT_EQ(w.terminals, 0);
    EXPECT_TRUE(
        nemora::testing::clickThroughWindow(w.toolbar->findChild<ToolbarButton*>(QStringLiteral("terminalButton"))));
    EXPECT_EQ(w.terminals, 1);
    EXPECT_TRUE(w.toolbar->findChild<ToolbarButton*>(QStringLiteral("terminalButton"))
                    ->toolTip()
                    .endsWith(QStringLiteral(" Alt+T")));
}

// Tooltips name keys as the desktop and the shortcut reference do, never
// with another system's glyphs.
TEST(ToolbarViewTest, TooltipsNameTheirKeysTheLinuxWay) {
    ToolbarWorld w;
    w.tracks("main", "origin/main", 1, 0);
    w.open();
    // The leading space makes the whole combination count: " Alt+T" does not match a tooltip that
    // ends in "Ctrl+Alt+T". Undo is not in this table; its key is checked with the undo tooltips.
    const std::pair<QWidget*, const char*> buttons[] = {
        {w.toolbar->findChild<ToolbarButton*>(QStringLiteral("fetchButton")), " Ctrl+L"},
        {w.toolbar->findChild<CountBadgeToolbarButton*>(QStringLiteral("pullButton")), " Ctrl+Shift+P"},
        {w.toolbar->findChild<CountBadgeToolbarButton*>(QStringLiteral("pushButton")), " Ctrl+P"},
        {w.toolbar->findChild<ToolbarButton*>(QStringLiteral("terminalButton")), " Alt+T"},
        {w.toolbar->findChild<ToolbarButton*>(QStringLiteral("redoButton")), " Ctrl+Shift+Z"},
        {w.toolbar->createButton(), " Ctrl+B"},
        {w.toolbar->findChild<ToolbarButton*>(QStringLiteral("shortcutsButton")), " Ctrl+K"},
    };
    for (const auto& [button, keys] : buttons) {
        const QString tip = button->toolTip();
        EXPECT_TRUE(tip.endsWith(QString::fromLatin1(keys))) << tip.toStdString();
        // These are the symbols that macOS menus use for Command, Shift, Option and Control.
        for (const char* glyph : {"\u2318", "\u21E7", "\u2325", "\u2303"}) {
            EXPECT_FALSE(tip.contains(QString::fromUtf8(glyph))) << tip.toStdString();
        }
    }
}

TEST(ToolbarViewTest, TheToolbarStaysWhereTheWindowPutsIt) {
    ToolbarWorld w;
    w.open();
    // A QToolBar can be moved and floated by default, so both have to be turned off explicitly.
    EXPECT_FALSE(w.toolbar->isMovable());
    EXPECT_FALSE(w.toolbar->isFloatable());
}

TEST(ToolbarViewTest, InspectorToggleFlipsTheScreenState) {
    ToolbarWorld w;
    w.open();
    // On the screen state toggleInspector() reads the flag, while the model's method of the same
    // name flips it. The test compares with the earlier value, so it does not depend on the
    // default.
    const bool before = w.session.uiState().toggleInspector();
    w.model->toggleInspector();
    EXPECT_EQ(w.session.uiState().toggleInspector(), !before);
}

TEST(ToolbarViewTest, TheShortcutKeyOpensTheReferenceOnceAndItsKeysStayInTheSheet) {
    ToolbarWorld w;
    // One commit behind keeps pull enabled, so a pull key that escaped the sheet would start a
    // real call and be counted.
    w.tracks("main", "origin/main", 0, 1);
    w.open();
    w.toolbar->findChild<ToolbarButton*>(QStringLiteral("fetchButton"))->setFocus();

    w.press(ToolbarView::shortcutsShortcut);
    ASSERT_TRUE(processEventsUntil([&] { return w.toolbar->shortcutsView() != nullptr; }));
    KeyboardShortcutsView* sheet = w.toolbar->shortcutsView();
    // The sheet has to be the active window before keys are sent to it, or the checks below would
    // say nothing about where keys go while it is open.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    EXPECT_TRUE(
        nemora::testing::clickThroughWindow(w.toolbar->findChild<ToolbarButton*>(QStringLiteral("shortcutsButton"))));
    // The same pointer after the click means that the button did not build a second sheet.
    EXPECT_EQ(w.toolbar->shortcutsView(), sheet);

    // The window's keys do not fire from the sheet.
    QTest::keyClick(sheet, ToolbarView::fetchShortcut.key, ToolbarView::fetchShortcut.modifiers);
    QTest::keyClick(sheet, ToolbarView::pullShortcut.key, ToolbarView::pullShortcut.modifiers);
    drainEvents();
    EXPECT_EQ(w.fake->callCount(&Protocol::fetch), 0);
    EXPECT_EQ(w.fake->callCount(&Protocol::pull), 0);

    QTest::keyClick(sheet, Qt::Key_Escape);
    // Escape closes the sheet and the toolbar forgets it, so the local pointer must not be used
    // after this.
    ASSERT_TRUE(processEventsUntil([&] { return w.toolbar->shortcutsView() == nullptr; }));
}

}  // namespace toolbar_view_tests
