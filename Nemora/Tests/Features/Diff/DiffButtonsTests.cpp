// The diff view's file buttons and the hunk buttons, by kind of file.
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "Features/Diff/DiffViewButtons.h"
#include "Features/Diff/HunkButtons.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace diff_buttons_tests {

using namespace nemora;
using kelvane::CommittedFile;
using kelvane::GitChangeType;
using kelvane::WorkingTreeFile;

namespace {

// The change goes in the last argument and the staged side stays empty; staged() below fills the
// other side instead.
GitFile unstaged(GitChangeType change = GitChangeType::modified()) {
    return GitFile::unstaged(WorkingTreeFile("a.txt", std::nullopt, std::move(change)));
}

GitFile staged(GitChangeType change = GitChangeType::modified()) {
    return GitFile::staged(WorkingTreeFile("a.txt", std::move(change), std::nullopt));
}

GitFile committed(GitChangeType change = GitChangeType::modified()) {
    return GitFile::committed(CommittedFile("a.txt", std::move(change)));
}

}  // namespace

// Only a plain modification offers hunk actions, and which ones depends on where the file is:
// discard and stage, unstage, or revert. Added, untracked, renamed, deleted and conflicted files
// get an empty row, as does no file at all.
TEST(HunkButtonsTest, ButtonsFollowTheFileAndItsChangeKind) {
    using Action = HunkButtons::Action;
    struct Case {
        const char* name;
        std::optional<GitFile> file;
        std::vector<Action> actions;
    };
    const std::vector<Case> cases{
        {"unstaged modified", unstaged(), {Action::discard, Action::stage}},
        {"staged modified", staged(), {Action::unstage}},
        {"committed modified", committed(), {Action::revert}},
        {"staged added", staged(GitChangeType::added()), {}},
        {"untracked", unstaged(GitChangeType::untracked()), {}},
        {"renamed with edits", unstaged(GitChangeType::renamed("old.txt")), {}},
        {"deleted", committed(GitChangeType::deleted()), {}},
        {"conflicted", unstaged(GitChangeType::conflicted()), {}},
        {"no file", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HunkButtons row;
        // The flag marks the first hunk. It affects the keys shown, not which buttons there are.
        row.configure(c.file, true);
        std::vector<Action> actions;
        for (const auto& button : row.buttons()) actions.push_back(button.action);
        EXPECT_EQ(actions, c.actions);
        // Checks that the widgets match the list of buttons in number, so an empty list also
        // leaves no widget behind.
        EXPECT_EQ(row.buttonWidgets().size(), c.actions.size());
    }
}

TEST(HunkButtonsTest, OnlyTheFirstHunkShowsItsKeysAndNoneIsBoundByTheButtons) {
    HunkButtons first;
    first.configure(unstaged(), true);
    HunkButtons other;
    other.configure(unstaged(), false);
    const auto firstButtons = first.buttonWidgets();
    // Stops the test before the two buttons are indexed.
    ASSERT_EQ(firstButtons.size(), 2u);
    EXPECT_EQ(firstButtons[0]->keyboardShortcut(), (KeyboardShortcut{Qt::Key_D, Qt::AltModifier}));
    EXPECT_EQ(firstButtons[1]->keyboardShortcut(), (KeyboardShortcut{Qt::Key_S, Qt::AltModifier}));
    // keyboardShortcut() is what the button shows, while shortcut() is what Qt itself would bind
    // to it. A key set in both places could be claimed twice.
    for (auto* button : firstButtons) EXPECT_TRUE(button->shortcut().isEmpty()) << "the diff view binds the keys";
    for (auto* button : other.buttonWidgets()) EXPECT_FALSE(button->keyboardShortcut().has_value());

    std::vector<HunkButtons::Action> clicked;
    QObject::connect(&first, &HunkButtons::actionTriggered,
                     [&](HunkButtons::Action action) { clicked.push_back(action); });
    // click() emits before it returns, so the action can be checked without running the event
    // loop.
    firstButtons[0]->click();
    EXPECT_EQ(clicked, std::vector<HunkButtons::Action>{HunkButtons::Action::discard});
}

// buttonsFor computes the list from its arguments alone, so no widget is needed. The file decides
// between stage, discard and unstage, the layout decides the title of the toggle, and the rename
// flag removes the toggle.
TEST(DiffViewButtonsTest, ButtonsFollowTheFileTheLayoutAndTheRenameFlag) {
    using Action = DiffViewButtons::Action;
    struct Case {
        const char* name;
        std::optional<GitFile> file;
        bool split;
        bool unchanged;
        std::vector<Action> actions;
        // The title names the view the toggle leads to, so a split layout expects hunkView. Empty
        // means that the case has no toggle.
        QString toggleKey;
    };
    const std::vector<Case> cases{
        {"unstaged", unstaged(), false, false,
         {Action::toggleSplit, Action::discardFile, Action::stageFile, Action::cancel}, "diff.buttons.splitView"},
        {"staged, split", staged(), true, false, {Action::toggleSplit, Action::unstageFile, Action::cancel},
         "diff.buttons.hunkView"},
        {"committed", committed(), false, false, {Action::toggleSplit, Action::cancel}, "diff.buttons.splitView"},
        {"no file", std::nullopt, false, false, {Action::toggleSplit, Action::cancel}, "diff.buttons.splitView"},
        {"renamed row", unstaged(GitChangeType::renamed("old.txt")), false, true,
         {Action::discardFile, Action::stageFile, Action::cancel}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto buttons = DiffViewButtons::buttonsFor(c.file, c.split, c.unchanged);
        std::vector<Action> actions;
        for (const auto& button : buttons) actions.push_back(button.action);
        EXPECT_EQ(actions, c.actions);
        if (!c.toggleKey.isEmpty()) {
            // The toggle, where there is one, comes first, and cancel is last in every case, so
            // front() and back() find them without a search.
            EXPECT_EQ(buttons.front().titleKey, c.toggleKey);
        }
        EXPECT_FALSE(buttons.back().titleKey.has_value()) << "close shows only its icon";
        EXPECT_EQ(buttons.back().shortcut, (KeyboardShortcut{Qt::Key_Escape, Qt::NoModifier}));
    }
}

TEST(DiffViewButtonsTest, EscapeClosesOnlyWithinTheDiffViewAndEqualFlagsKeepTheButtons) {
    // The window is on the stack and owns the widgets made with new below, directly or through
    // diffView.
    QWidget window;
    auto* diffView = new QWidget(&window);
    auto* elsewhere = new QWidget(&window);
    auto* inside = new QWidget(diffView);
    // A plain QWidget starts with Qt::NoFocus, and this test moves the focus between all three.
    for (QWidget* widget : {elsewhere, diffView, inside}) widget->setFocusPolicy(Qt::StrongFocus);
    auto* buttons = new DiffViewButtons(diffView);
    // The scope covers diffView and the widgets inside it. `elsewhere` is its sibling and stays
    // outside.
    buttons->setShortcutScope(diffView);
    std::vector<DiffViewButtons::Action> actions;
    QObject::connect(buttons, &DiffViewButtons::actionTriggered,
                     [&](DiffViewButtons::Action action) { actions.push_back(action); });
    buttons->configure(unstaged(), false, false);
    window.show();
    window.activateWindow();
    // Key events and focus depend on an active window, so the test stops here if the window does
    // not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    elsewhere->setFocus();
    QTest::keyClick(elsewhere, Qt::Key_Escape);
    EXPECT_TRUE(actions.empty()) << "Escape outside the diff view is not ours";
    diffView->setFocus();
    QTest::keyClick(diffView, Qt::Key_Escape);
    EXPECT_EQ(actions, std::vector<DiffViewButtons::Action>{DiffViewButtons::Action::cancel});
    // Cleared so that the next check sees only its own key press; otherwise a second cancel would
    // be added to the first.
    actions.clear();
    inside->setFocus();
    QTest::keyClick(inside, Qt::Key_Escape);
    EXPECT_EQ(actions, std::vector<DiffViewButtons::Action>{DiffViewButtons::Action::cancel})
        << "a widget inside the diff view holds the focus";

    // Another unstaged file shows the same buttons: the widgets stay.
    const auto before = buttons->buttonWidgets();
    buttons->configure(GitFile::unstaged(WorkingTreeFile("b.txt", std::nullopt, GitChangeType::modified())), false,
                       false);
    // Compares the widget pointers, not their titles: the new file has the same kind and flags, so
    // nothing is rebuilt.
    EXPECT_EQ(buttons->buttonWidgets(), before);
    actions.clear();
    // The order is toggle, discard, stage, so index 2 is stage. The click shows that a kept button
    // still reports its action after the second configure.
    before[2]->click();
    EXPECT_EQ(actions, std::vector<DiffViewButtons::Action>{DiffViewButtons::Action::stageFile});
}

}  // namespace diff_buttons_tests
