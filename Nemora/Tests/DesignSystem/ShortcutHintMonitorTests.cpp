/*
 * Plays short scripts of modifier keys, pauses and application switches against a monitor and
 * compares the keys it counts as held. Small builder functions make the steps, and one loop turns
 * each step into a key event, a clock advance, a state signal or a check. Time comes only from a
 * manual clock, so the edges of the delay can be hit to the millisecond. A second test counts the
 * change signals and checks that events still reach their receiver.
 */
#include "DesignSystem/ShortcutHintMonitor.h"

#include "Support/ManualClock.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shortcut_hint_monitor_tests {

using nemora::ShortcutHintMonitor;
using nemora::testing::ManualClock;
using namespace std::chrono_literals;

namespace {

// One step of a script: press or release a modifier, let time pass, leave
// the application, or check which keys count as held ("C" Ctrl, "O" Alt,
// "S" Shift, in that order).
struct Step {
    // Decides how the other fields are read: value is a Qt key for press and release and
    // milliseconds for advance, while held matters only to expect.
    enum Kind { press, release, advance, deactivate, expect } kind;
    int value = 0;
    std::string held;
};

Step press(Qt::Key key) { return {Step::press, key, {}}; }
Step release(Qt::Key key) { return {Step::release, key, {}}; }
Step after(int ms) { return {Step::advance, ms, {}}; }
Step deactivate() { return {Step::deactivate, 0, {}}; }
Step expect(std::string held) { return {Step::expect, 0, std::move(held)}; }

// Every key other than Control and Alt maps to Shift, so a script may press only those three.
Qt::KeyboardModifier modifierOf(int key) {
    switch (key) {
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Alt: return Qt::AltModifier;
    default: return Qt::ShiftModifier;
    }
}

// Appends the letters in a fixed order, so a script must write "CS" and not "SC" whatever order
// the keys went down in.
std::string heldKeys(const ShortcutHintMonitor& monitor) {
    std::string held;
    if (monitor.isCommandHeld()) held += 'C';
    if (monitor.isOptionHeld()) held += 'O';
    if (monitor.isShiftHeld()) held += 'S';
    return held;
}

struct Script {
    const char* name;
    Qt::KeyboardModifiers heldAtStart;
    std::vector<Step> steps;
};

}  // namespace

// Traces the delay of 160 ms from each key's own press. In the script where Alt outlives Ctrl,
// Ctrl goes down at 0 and Alt at 160; at 260 Alt has been held for only 100 ms, so just "C"
// counts. Ctrl is then released, and at 320 Alt reaches its 160 ms, leaving "O".
TEST(ShortcutHintMonitorTest, FollowsHeldModifiersWithTheActivationDelay) {
    const std::vector<Script> scripts{
        {"a quick Ctrl+S never shows",
         {},
         {press(Qt::Key_Control), after(100), release(Qt::Key_Control), after(500), expect("")}},
        {"Ctrl counts after the delay and stops at once",
         {},
         {press(Qt::Key_Control), after(159), expect(""), after(1), expect("C"), release(Qt::Key_Control),
          expect("")}},
        {"Shift counts at once",
         {},
         {press(Qt::Key_Shift), expect("S"), release(Qt::Key_Shift), expect("")}},
        {"another modifier does not restart the delay",
         {},
         {press(Qt::Key_Control), after(100), press(Qt::Key_Shift), release(Qt::Key_Shift), after(60),
          expect("C")}},
        {"Alt has its own delay and outlives Ctrl",
         {},
         {press(Qt::Key_Control), after(160), press(Qt::Key_Alt), after(100), expect("C"), release(Qt::Key_Control),
          after(60), expect("O")}},
        {"leaving the application forgets held keys",
         {},
         {press(Qt::Key_Control), press(Qt::Key_Shift), after(200), expect("CS"), deactivate(), expect(""),
          after(500), expect("")}},
        {"leaving the application drops a pending delay",
         {},
         {press(Qt::Key_Control), after(100), deactivate(), after(500), expect(""), press(Qt::Key_Control),
          after(160), expect("C")}},
        {"a key held at start counts after the delay",
         Qt::ControlModifier | Qt::ShiftModifier,
         {expect("S"), after(160), expect("CS")}},
    };

    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        // A new clock and monitor for each script, so no held key or pending delay carries over.
        ManualClock clock;
        ShortcutHintMonitor monitor(clock, 160ms, script.heldAtStart);
        // Never handed to the monitor, which must therefore notice key events sent to a widget it
        // was not told about.
        QWidget target;
        Qt::KeyboardModifiers down = script.heldAtStart;
        for (const Step& step : script.steps) {
            switch (step.kind) {
            case Step::press:
            case Step::release: {
                const bool pressing = step.kind == Step::press;
                // As the windowing system reports it: the state before the change.
                QKeyEvent event(pressing ? QEvent::KeyPress : QEvent::KeyRelease, step.value, down);
                // Must come after the event is built, which copies the old state; otherwise a
                // Control press would already carry the Control modifier.
                down.setFlag(modifierOf(step.value), pressing);
                QCoreApplication::sendEvent(&target, &event);
                break;
            }
            case Step::advance: clock.advance(std::chrono::milliseconds(step.value)); break;
            case Step::deactivate:
                // Emitted by hand, as the test does not really leave the application. No release
                // events follow, so the monitor has to forget the keys by itself.
                emit qApp->applicationStateChanged(Qt::ApplicationInactive);
                down = {};
                break;
            case Step::expect: EXPECT_EQ(heldKeys(monitor), step.held); break;
            }
        }
    }
}

TEST(ShortcutHintMonitorTest, NotifiesOnlyRealChangesAndPassesEventsOn) {
    ManualClock clock;
    ShortcutHintMonitor monitor(clock, 160ms, {});
    QSignalSpy command(&monitor, &ShortcutHintMonitor::isCommandHeldChanged);
    QSignalSpy shift(&monitor, &ShortcutHintMonitor::isShiftHeldChanged);

    // Every key event with the modifier down repeats the state; none notifies again.
    QWidget target;
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &ctrl);
    // Past the 160 ms delay, so the one expected Ctrl notification has been sent before the S
    // presses arrive.
    clock.advance(200ms);
    for (int key : {Qt::Key_S, Qt::Key_S}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier, QStringLiteral("s"));
        // Key events start out accepted and a plain QWidget ignores those it does not use, so a
        // cleared flag shows that the event got there.
        QCoreApplication::sendEvent(&target, &event);
        // The monitor never takes the event away from its receiver.
        EXPECT_FALSE(event.isAccepted());
    }
    EXPECT_EQ(command.count(), 1);
    EXPECT_EQ(shift.count(), 0);
}

}  // namespace shortcut_hint_monitor_tests
