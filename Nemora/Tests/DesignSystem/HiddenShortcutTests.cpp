/*
 * Sends key presses to an active window and counts how often the action of a hidden shortcut runs.
 * It covers switching a shortcut on and off, leaving editing keys to a focused text field, and the
 * asynchronous form, where each press starts a task of its own. Focus decides who sees a key
 * first, so the tests set it before they press. The window must be active by then, which the
 * helper's constructor waits for.
 */
#include "DesignSystem/HiddenShortcut.h"

#include "Support/ManualEvent.h"
#include "Support/TaskWait.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace hidden_shortcut_tests {

using nemora::HiddenShortcut;
using nemora::KeyboardShortcut;

namespace {

// A shown, active window with a text field and a button to hold the focus.
struct Window {
    // Must stay the first member: the field and the button are created with it as their parent,
    // and it deletes them.
    QWidget widget;
    QLineEdit* field = new QLineEdit(&widget);
    QPushButton* button = new QPushButton(QStringLiteral("Button"), &widget);

    Window() {
        auto* layout = new QVBoxLayout(&widget);
        layout->addWidget(field);
        layout->addWidget(button);
        widget.show();
        widget.activateWindow();
        // An expectation rather than an assertion, because gtest's fatal assertions return from
        // the function and cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&widget));
    }

    void press(const KeyboardShortcut& shortcut) {
        // Keys go where a real one would, to the focused widget, and to the window itself when
        // nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &widget, shortcut.key,
                        shortcut.modifiers);
    }
};

}  // namespace

TEST(HiddenShortcutTest, RunsOnlyWhileEnabled) {
    Window window;
    window.button->setFocus();
    int runs = 0;
    const KeyboardShortcut shortcut{Qt::Key_K, Qt::ControlModifier};
    auto* hidden = new HiddenShortcut(shortcut, &window.widget, [&runs] { ++runs; }, /*isDisabled=*/true);

    window.press(shortcut);
    EXPECT_EQ(runs, 0);

    hidden->setDisabled(false);
    window.press(shortcut);
    // The count was never reset, so 1 also shows that the press made while disabled was not saved
    // up.
    EXPECT_EQ(runs, 1);
}

TEST(HiddenShortcutTest, TextEditingKeysBelongToAFocusedTextField) {
    Window window;
    const struct {
        KeyboardShortcut shortcut;
        bool firesInTextField;
    } cases[] = {
        {{Qt::Key_A, Qt::ControlModifier}, false},  // select all
        {{Qt::Key_C, Qt::ControlModifier}, false},  // copy
        {{Qt::Key_Z, Qt::ControlModifier}, false},  // undo
        {{Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier}, false},  // plain-text paste
        {{Qt::Key_Backspace, {}}, false},
        {{Qt::Key_J, {}}, false},                   // types a letter
        {{Qt::Key_K, Qt::ControlModifier}, true},
        {{Qt::Key_Escape, {}}, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.shortcut.nativeText().toStdString());
        int runs = 0;
        // Owned by the loop pass, so each shortcut is gone before the next is tried in the same
        // window.
        auto hidden = std::make_unique<HiddenShortcut>(testCase.shortcut, &window.widget, [&runs] { ++runs; });

        window.field->setFocus();
        window.press(testCase.shortcut);
        // Also when the shortcut is reached by another way than the field's override.
        emit hidden->activated();
        // Two runs are one from the key and one from the signal. For an editing key both must be
        // held back, so the focus has to be checked when the shortcut activates, not only when the
        // key arrives.
        EXPECT_EQ(runs, testCase.firesInTextField ? 2 : 0);

        runs = 0;
        window.button->setFocus();
        window.press(testCase.shortcut);
        // The same key with the button focused runs the action once: it is yielded to the text
        // field only, not given up.
        EXPECT_EQ(runs, 1);
    }
}

TEST(HiddenShortcutTest, EveryPressOfAnAsyncShortcutStartsItsOwnTask) {
    Window window;
    window.button->setFocus();
    nemora::testing::ManualEvent release;
    int started = 0;
    int finished = 0;
    const KeyboardShortcut shortcut{Qt::Key_R, Qt::ControlModifier};
    HiddenShortcut::makeAsync(
        shortcut, &window.widget,
        [&]() -> QCoro::Task<void> {
            ++started;
            // Holds each task open until the test releases it, so that both can be seen running at
            // once.
            co_await release.wait();
            ++finished;
        },
        [](std::exception_ptr) { ADD_FAILURE() << "the task failed"; });

    window.press(shortcut);
    window.press(shortcut);
    // The second press did not wait for the first task.
    EXPECT_EQ(started, 2);
    EXPECT_EQ(finished, 0);

    release.set();
    // One release lets both tasks go. The wait is also needed because the tasks refer to locals of
    // this test and must end before it returns.
    EXPECT_TRUE(nemora::testing::processEventsUntil([&] { return finished == 2; }));
}

TEST(HiddenShortcutTest, AnAsyncShortcutNeedsAFailureHandler) {
    QWidget view;
    // The empty handler is refused when the shortcut is made, not when a task first fails.
    EXPECT_THROW(HiddenShortcut::makeAsync({Qt::Key_R, Qt::ControlModifier}, &view,
                                           []() -> QCoro::Task<void> { co_return; }, {}),
                 std::invalid_argument);
}

}  // namespace hidden_shortcut_tests
