/*
 * Drives transitions with a manual clock, so progress can be checked at exact moments without real
 * waiting. A transition reads 1 when idle, goes back to 0 on start, calls its frame callback while
 * it runs and leaves no timer behind once it has settled or been finished early.
 */
#include "DesignSystem/ClockedTransition.h"

#include "DesignSystem/DesignKit.h"

#include "Support/ManualClock.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace clocked_transition_tests {

using nemora::ClockedTransition;
using nemora::DesignAnimation;
using namespace std::chrono_literals;

TEST(ClockedTransitionTest, FollowsTheCurveOnTheClockAndStopsItsFrames) {
    nemora::testing::ManualClock clock;
    QWidget owner;
    int frames = 0;
    // With a straight line over 200 ms and no delay, progress is elapsed time over 200: 50 ms
    // gives 0.25.
    const DesignAnimation linear{QEasingCurve(QEasingCurve::Linear), 200ms, 0ms};
    ClockedTransition transition(owner, clock, linear, [&] { ++frames; });
    EXPECT_FALSE(transition.isRunning());
    EXPECT_EQ(transition.progress(), 1.0) << "idle means settled";

    transition.start();
    EXPECT_TRUE(transition.isRunning());
    EXPECT_EQ(transition.progress(), 0.0);
    clock.advance(50ms);
    EXPECT_NEAR(transition.progress(), 0.25, 0.01);
    EXPECT_GE(frames, 2);
    // Starting again starts from the beginning.
    transition.start();
    EXPECT_EQ(transition.progress(), 0.0);
    // Counted from the restart, this goes past the 200 ms, so the transition must have settled and
    // dropped its timer.
    clock.advance(300ms);
    EXPECT_FALSE(transition.isRunning());
    EXPECT_EQ(transition.progress(), 1.0);
    EXPECT_EQ(clock.pendingTimerCount(), 0u);
    const int settledFrames = frames;
    clock.advance(1s);
    EXPECT_EQ(frames, settledFrames);
}

TEST(ClockedTransitionTest, WaitsOutTheDelayAndKeepsSpringsForClampedUse) {
    nemora::testing::ManualClock clock;
    QWidget owner;
    ClockedTransition delayed(owner, clock, nemora::DesignKit::Animation::easeOut200Delayed100());
    delayed.start();
    // The delay is used up here but the curve has not begun. Another 100 ms later an ease-out
    // curve, fast at first, is already past the middle.
    clock.advance(100ms);
    EXPECT_EQ(delayed.progress(), 0.0);
    clock.advance(100ms);
    EXPECT_GT(delayed.progress(), 0.5);
    // Ends the motion partway, which must also remove its pending timer from the clock.
    delayed.finish();
    EXPECT_FALSE(delayed.isRunning());
    EXPECT_EQ(clock.pendingTimerCount(), 0u);

    // The bouncy spring overshoots on the way; the clamped value never does.
    ClockedTransition spring(owner, clock, nemora::DesignKit::Animation::bouncy200());
    spring.start();
    double highest = 0;
    // The cap of 40 steps, 400 ms in all, keeps the test from hanging on a spring that does not
    // settle.
    for (int step = 0; step < 40 && spring.isRunning(); ++step) {
        clock.advance(10ms);
        highest = std::max(highest, spring.progress());
        EXPECT_LE(spring.clampedProgress(), 1.0);
    }
    // Without a real overshoot the clamping check in the loop would prove nothing.
    EXPECT_GT(highest, 1.0);
}

}  // namespace clocked_transition_tests
