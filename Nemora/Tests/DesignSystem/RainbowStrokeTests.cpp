/*
 * Checks the angle arithmetic of an animated stroke and, by comparing grabs of its target widget,
 * that the stroke shows only while animating and changes as a hand-driven clock advances.
 */
#include "DesignSystem/RainbowStroke.h"

#include "Support/ManualClock.h"

#include <gtest/gtest.h>

namespace rainbow_stroke_tests {

using nemora::RainbowStroke;
using nemora::testing::ManualClock;
using namespace std::chrono_literals;

TEST(RainbowStrokeTest, ColoursRevolveOnceEveryPointSixSecondsOfTheClock) {
    using TimePoint = nemora::Clock::TimePoint;
    // One turn takes 1.6 s: 400 ms is a quarter of it, so 90 degrees, and 2000 ms is 1600 + 400,
    // which wraps to the same angle.
    EXPECT_NEAR(RainbowStroke::startAngle(TimePoint(400ms)), 90, 1e-9);
    EXPECT_NEAR(RainbowStroke::startAngle(TimePoint(2000ms)), 90, 1e-9);
}

TEST(RainbowStrokeTest, ShowsOnlyWhileAnimating) {
    ManualClock clock;
    QWidget target;
    target.resize(120, 32);
    target.show();
    auto* stroke = new RainbowStroke(&target, clock);
    EXPECT_EQ(stroke->geometry(), target.rect());
    const QImage idle = target.grab().toImage();
    stroke->setAnimating(true);
    const QImage lit = target.grab().toImage();
    EXPECT_NE(lit, idle);
    clock.advance(400ms);
    EXPECT_NE(target.grab().toImage(), lit);
    stroke->setAnimating(false);
    EXPECT_EQ(target.grab().toImage(), idle);

    // It follows its target's size.
    target.resize(200, 40);
    EXPECT_EQ(stroke->geometry(), target.rect());
}

}  // namespace rainbow_stroke_tests
