/*
 * Checks which workspace Ctrl+1 to Ctrl+9 choose for lists of several lengths. One
 * WorkspaceShortcuts on one active widget receives the lists in turn, from long to short, so
 * shortcuts left over from an earlier list would show up as well. Its callback stores the choice
 * in `selected`, which is emptied before each key press and compared after it.
 */
#include "App/Shell/WorkspaceShortcuts.h"

#include "DesignSystem/HiddenShortcut.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace workspace_shortcuts_tests {

using nemora::Workspace;
using nemora::WorkspaceShortcuts;

namespace {

QList<Workspace> workspaces(int count) {
    QList<Workspace> list;
    // Numbering starts at 1, so "repo12" is item 11 of the list; the expected numbers in the table
    // are turned into indexes the same way.
    for (int index = 1; index <= count; ++index) {
        const QString name = QStringLiteral("repo%1").arg(index);
        list.append({name, QUrl::fromLocalFile(QStringLiteral("/work/%1/").arg(name)), {}});
    }
    return list;
}

}  // namespace

TEST(WorkspaceShortcutsTest, DigitsChooseTheFirstEightAndNineTheLast) {
    // For each list length, what Ctrl+1 ... Ctrl+9 choose (0 for nothing).
    const struct {
        int count;
        int chosen[9];
    } cases[] = {
        {12, {1, 2, 3, 4, 5, 6, 7, 8, 12}},
        {9, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {8, {1, 2, 3, 4, 5, 6, 7, 8, 0}},
        {3, {1, 2, 3, 0, 0, 0, 0, 0, 0}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    QWidget view;
    view.show();
    view.activateWindow();
    // Qt fires window shortcuts only in the active window, so key presses sent earlier could be
    // lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    std::optional<Workspace> selected;
    WorkspaceShortcuts shortcuts(&view, [&](const Workspace& workspace) { selected = workspace; });

    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.count);
        const QList<Workspace> list = workspaces(testCase.count);
        shortcuts.setWorkspaces(list);
        // The old shortcuts must be gone as soon as setWorkspaces returns, since no events run in
        // between: after the list of 9, the list of 8 must leave 8 children, not 17.
        EXPECT_EQ(view.findChildren<nemora::HiddenShortcut*>().size(), std::min(testCase.count, 9));
        for (int digit = 1; digit <= 9; ++digit) {
            // Without this, a digit that chooses nothing would still show the previous digit's
            // workspace.
            selected.reset();
            QTest::keyClick(&view, static_cast<Qt::Key>(Qt::Key_0 + digit), Qt::ControlModifier);
            const int expected = testCase.chosen[digit - 1];
            if (expected == 0) {
                EXPECT_FALSE(selected) << "Ctrl+" << digit;
            } else {
                ASSERT_TRUE(selected) << "Ctrl+" << digit;
                EXPECT_EQ(*selected, list[expected - 1]) << "Ctrl+" << digit;
            }
        }
    }
    // Each shortcut carries its workspace's identity.
    shortcuts.setWorkspaces(workspaces(10));
    // With ten workspaces Ctrl+9 goes to repo10 and repo9 gets no digit. The lookup uses the
    // workspace id as the shortcut's object name.
    const auto* last = view.findChild<nemora::HiddenShortcut*>(workspaces(10).last().id());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->key(), QKeySequence(Qt::CTRL | Qt::Key_9));
}

}  // namespace workspace_shortcuts_tests
