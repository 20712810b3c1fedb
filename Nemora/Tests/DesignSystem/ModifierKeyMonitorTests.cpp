/*
 * Feeds key events to a widget and follows the flag that a monitor reports for Ctrl+Shift. The
 * monitor reacts to modifier events only while the widget is shown and its suspension callback
 * returns false.
 */
#include "DesignSystem/ModifierKeyMonitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace modifier_key_monitor_tests {

using nemora::ModifierKeyMonitor;

namespace {

// `before` holds the modifiers as they were before this event. The monitor must add the key being
// pressed or take away the one released: pressing Control with Shift held gives Ctrl+Shift.
void sendKey(QWidget& target, QEvent::Type type, int key, Qt::KeyboardModifiers before) {
    QKeyEvent event(type, key, before);
    QApplication::sendEvent(&target, &event);
}

}  // namespace

TEST(ModifierKeyMonitorTest, TracksTheCombinationWhileShownAndNotSuspended) {
    QWidget view;
    bool pressed = false;
    bool alertShown = false;
    new ModifierKeyMonitor(
        &view, Qt::ControlModifier | Qt::ShiftModifier, [&](bool value) { pressed = value; },
        [&] { return alertShown; });

    // Not shown: nothing is watched.
    sendKey(view, QEvent::KeyPress, Qt::Key_Control, Qt::ShiftModifier);
    EXPECT_FALSE(pressed);

    view.show();
    // Only changes count: the held combination shows at the next modifier event.
    EXPECT_FALSE(pressed);
    sendKey(view, QEvent::KeyPress, Qt::Key_Control, Qt::ShiftModifier);
    EXPECT_TRUE(pressed);
    sendKey(view, QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(pressed);

    alertShown = true;
    sendKey(view, QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier);
    EXPECT_FALSE(pressed);
    alertShown = false;
    // Alt is released from Ctrl+Shift+Alt, which leaves exactly the watched combination, so the
    // flag turns on at a release.
    sendKey(view, QEvent::KeyRelease, Qt::Key_Alt, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_TRUE(pressed);

    view.hide();
    sendKey(view, QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier | Qt::ShiftModifier);
    // The release came while hidden and went unseen, so the last reported value stays.
    EXPECT_TRUE(pressed);
}

}  // namespace modifier_key_monitor_tests
