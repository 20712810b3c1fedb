/*
 * Checks how action buttons choose their content, shortcut hint, tint and size. Settings such as
 * whether titles or hints are shown are placed on the window's environment, and the buttons inside
 * pick them up, also when they change later. Hints follow the modifier keys a monitor sees as
 * held, and size changes run on a clock; both tests use a manual clock, so delays and motion
 * advance only when told to. Primary and secondary buttons share the behaviour but show a colour
 * differently.
 */
#include "DesignSystem/Components/ActionButton.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/AccentSpinner.h"
#include "DesignSystem/ShortcutHintMonitor.h"
#include "DesignSystem/ViewEnvironment.h"

#include "Support/ManualClock.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace action_button_tests {

using nemora::ActionButton;
using nemora::KeyboardShortcut;
using nemora::ShortcutHintMonitor;
using nemora::ViewEnvironment;
using namespace std::chrono_literals;

namespace {

const KeyboardShortcut ctrlReturn{Qt::Key_Return, Qt::ControlModifier};
const KeyboardShortcut shiftCtrlReturn{Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier};
const KeyboardShortcut altD{Qt::Key_D, Qt::AltModifier};
const KeyboardShortcut ctrlAltD{Qt::Key_D, Qt::ControlModifier | Qt::AltModifier};

// Sends a modifier key event to a throwaway widget unrelated to the button or the monitor; the
// monitor notices it all the same. The event carries the modifiers held before the change:
// pressing Shift while Ctrl is down passes Ctrl alone, and releasing Shift passes both.
void sendModifiers(Qt::Key key, bool press, Qt::KeyboardModifiers before) {
    QWidget target;
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, before);
    QCoreApplication::sendEvent(&target, &event);
}

}  // namespace

TEST(ActionButtonTest, TitlesOffLeaveOnlyTheIconOfButtonsThatHaveOne) {
    struct Case {
        bool title, icon, showTitles, iconOnly;
    };
    // Turning titles off hides a title only if an icon can stand in for it, so the third case
    // keeps its title. A button with neither counts as icon-only.
    for (const Case& c : {Case{true, true, true, false}, Case{true, true, false, true}, Case{true, false, false, false},
                          Case{false, true, true, true}, Case{false, false, true, true}}) {
        // Prints the three flags as digits, so 110 means title and icon set with titles off.
        SCOPED_TRACE(::testing::Message() << c.title << c.icon << c.showTitles);
        QWidget window;
        ViewEnvironment::of(&window).setShowButtonTitles(c.showTitles);
        nemora::SecondaryButton button(&window);
        if (c.title) button.setTitle(QStringLiteral("Commit"));
        if (c.icon) button.setIconName(QStringLiteral("plus"));
        EXPECT_EQ(button.isIconOnly(), c.iconOnly);
        // Icon-only buttons are padded evenly; with a title the sides get more room than top and
        // bottom.
        EXPECT_EQ(button.contentPadding(), c.iconOnly ? QMargins(8, 8, 8, 8) : QMargins(12, 6, 12, 6));
    }
}

// The choice is a static function of its arguments, so it can be checked without a button or key
// events. Holding either Ctrl or Alt is enough if the shortcut uses that key: Ctrl+Alt+D shows for
// both, Alt+D for Alt alone. Shift just switches to the alternate while the hint is already
// showing.
TEST(ActionButtonTest, ChoosesTheHintFromTheHeldModifiers) {
    using Held = ActionButton::HeldModifiers;
    struct Case {
        const char* name;
        KeyboardShortcut shortcut;
        std::optional<KeyboardShortcut> alternate;
        Held held;
        std::optional<KeyboardShortcut> expected;
    };
    // The three held flags are Ctrl, Alt and Shift, in that order.
    const std::vector<Case> cases{
        {"Ctrl shows the shortcut", ctrlReturn, shiftCtrlReturn, {true, false, false}, ctrlReturn},
        {"Ctrl with Shift shows the alternate", ctrlReturn, shiftCtrlReturn, {true, false, true}, shiftCtrlReturn},
        {"without an alternate Shift changes nothing", ctrlReturn, std::nullopt, {true, false, true}, ctrlReturn},
        {"Shift alone shows nothing", ctrlReturn, shiftCtrlReturn, {false, false, true}, std::nullopt},
        {"Alt shortcut with Alt", altD, std::nullopt, {false, true, false}, altD},
        {"Alt shortcut with Ctrl", altD, std::nullopt, {true, false, false}, std::nullopt},
        {"Ctrl+Alt shortcut with Ctrl", ctrlAltD, std::nullopt, {true, false, false}, ctrlAltD},
        {"Ctrl+Alt shortcut with Alt", ctrlAltD, std::nullopt, {false, true, false}, ctrlAltD},
        {"Ctrl shortcut with Alt", ctrlReturn, std::nullopt, {false, true, false}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ActionButton::displayedHint(c.shortcut, c.alternate, c.held, true, true), c.expected);
    }
    // Hints off, titles off, no monitor or no shortcut: never a hint.
    const Held ctrl{true, false, false};
    EXPECT_EQ(ActionButton::displayedHint(ctrlReturn, std::nullopt, ctrl, false, true), std::nullopt);
    EXPECT_EQ(ActionButton::displayedHint(ctrlReturn, std::nullopt, ctrl, true, false), std::nullopt);
    // An empty held value stands for the lack of a monitor, which is not the same as a monitor
    // that sees no key down.
    EXPECT_EQ(ActionButton::displayedHint(ctrlReturn, std::nullopt, std::nullopt, true, true), std::nullopt);
    EXPECT_EQ(ActionButton::displayedHint(std::nullopt, std::nullopt, ctrl, true, true), std::nullopt);
}

TEST(ActionButtonTest, FollowsTheMonitorOfItsEnvironment) {
    nemora::testing::ManualClock clock;
    // Declared before the window so that it outlives the environment that is given its address.
    ShortcutHintMonitor monitor(clock, 160ms, {});
    QWidget window;
    auto& environment = ViewEnvironment::of(&window);
    nemora::PrimaryButton button(&window);
    button.setTitle(QStringLiteral("Commit"));
    button.setKeyboardShortcut(ctrlReturn);
    button.setShiftAlternateHint(shiftCtrlReturn);

    sendModifiers(Qt::Key_Control, true, {});
    // Lets the monitor's own 160 ms pass, so that Ctrl counts as held.
    clock.advance(160ms);
    sendModifiers(Qt::Key_Shift, true, Qt::ControlModifier);
    EXPECT_EQ(button.displayedHint(), std::nullopt) << "no monitor in the environment";

    environment.setShortcutHintMonitor(&monitor);
    // The button picks up what the monitor already knows, without waiting for another key event.
    EXPECT_EQ(button.displayedHint(), shiftCtrlReturn);
    // Measured with the hint showing. The hint takes up room, so the button must be narrower once
    // hints are turned off.
    const int wideWidth = button.sizeHint().width();
    sendModifiers(Qt::Key_Shift, false, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(button.displayedHint(), ctrlReturn);

    environment.setShowShortcutHints(false);
    EXPECT_EQ(button.displayedHint(), std::nullopt);
    EXPECT_LT(button.sizeHint().width(), wideWidth);
    sendModifiers(Qt::Key_Control, false, Qt::ControlModifier);
}

TEST(ActionButtonTest, StaysClickableWhileLoading) {
    nemora::PrimaryButton button;
    button.setTitle(QStringLiteral("Push"));
    button.setIconName(QStringLiteral("arrow.up"));
    button.resize(button.sizeHint());
    button.show();
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    button.setLoading(true);
    EXPECT_TRUE(button.spinner()->isVisibleTo(&button));
    // QTest sends the click to the button itself, at its centre. A disabled button would not emit
    // clicked, so a count of 1 shows that loading leaves it enabled.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    button.setLoading(false);
    EXPECT_FALSE(button.spinner()->isVisibleTo(&button));
}

TEST(ActionButtonTest, TintsOnlyPrimaryCapsulesOfAVisibleColour) {
    nemora::PrimaryButton primary;
    nemora::SecondaryButton secondary;
    // Without a colour there is no tint and the text uses the palette. A colour then tints the
    // primary capsule at 30 percent, whereas on the secondary button it goes to the foreground.
    EXPECT_EQ(primary.capsuleTint(), std::nullopt);
    EXPECT_EQ(primary.foregroundColor(), primary.palette().color(QPalette::WindowText));
    primary.setColor(Qt::red);
    secondary.setColor(Qt::red);
    // Stops the test here if there is no tint, since the next lines dereference it.
    ASSERT_TRUE(primary.capsuleTint());
    EXPECT_EQ(primary.capsuleTint()->rgb(), QColor(Qt::red).rgb());
    EXPECT_NEAR(primary.capsuleTint()->alphaF(), 0.3, 0.01);
    EXPECT_EQ(secondary.capsuleTint(), std::nullopt);
    EXPECT_EQ(secondary.foregroundColor(), QColor(Qt::red));
}

TEST(ActionButtonTest, ResizesOnTheSpringOnlyWhenShownAndTitlesOnlyWhenAsked) {
    struct Case {
        const char* name;
        bool shown;
        bool animatesTitles;
        bool changeTitle;  // else start loading
        bool animates;
    };
    // Loading animates on a shown button even with title animation off. A title change needs both
    // the button shown and the setting on; in the other cases the size jumps at once.
    for (const Case& c : {Case{"loading while shown", true, false, false, true},
                          Case{"loading while hidden", false, true, false, false},
                          Case{"title with titles animated", true, true, true, true},
                          Case{"title with titles not animated", true, false, true, false}}) {
        SCOPED_TRACE(c.name);
        nemora::testing::ManualClock clock;
        QWidget window;
        ViewEnvironment::of(&window).setAnimatesButtonTitles(c.animatesTitles);
        nemora::PrimaryButton button(&window, clock);
        // Set before the window is shown, so this first title causes no motion and the width
        // measured below is a settled one.
        button.setTitle(QStringLiteral("Commit"));
        if (c.shown) window.show();
        const int before = button.sizeHint().width();
        if (c.changeTitle) {
            button.setTitle(QStringLiteral("Commit and push"));
        } else {
            button.setLoading(true);
        }
        // targetSize gives the end of the motion at once, while sizeHint moves towards it.
        const int after = button.targetSize().width();
        // Both changes must widen the button, or the checks for a width in between could not hold.
        ASSERT_GT(after, before);
        if (!c.animates) {
            EXPECT_FALSE(button.isAnimating());
            EXPECT_EQ(button.sizeHint().width(), after);
            continue;
        }
        EXPECT_TRUE(button.isAnimating());
        // No time has passed on the clock yet, so the motion still stands at its start.
        EXPECT_EQ(button.sizeHint().width(), before);
        // Long enough to be under way and short enough not to have arrived: the width must lie
        // strictly between both ends.
        clock.advance(48ms);
        EXPECT_GT(button.sizeHint().width(), before);
        EXPECT_LT(button.sizeHint().width(), after);
        clock.advance(1s);
        EXPECT_FALSE(button.isAnimating());
        EXPECT_EQ(button.sizeHint().width(), after);
        EXPECT_EQ(clock.pendingTimerCount(), 0u) << "frames stop with the motion";
    }
}

}  // namespace action_button_tests
