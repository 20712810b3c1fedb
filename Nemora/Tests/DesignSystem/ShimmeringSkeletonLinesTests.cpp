/*
 * Checks the band width, phase and size hint of the shimmering placeholder lines, then grabs the
 * widget at two clock times to see that the picture moves.
 */
#include "DesignSystem/ShimmeringSkeletonLines.h"

#include "Support/ManualClock.h"

#include <gtest/gtest.h>

namespace shimmering_skeleton_lines_tests {

using nemora::ShimmeringSkeletonLines;
using nemora::testing::ManualClock;
using namespace std::chrono_literals;

TEST(ShimmeringSkeletonLinesTest, BandHasAMinimumWidthAndSweepsWithTheClock) {
    // 84 is 0.42 times 200; the same factor on 20 would give only 8.4, below the expected 32.
    EXPECT_DOUBLE_EQ(ShimmeringSkeletonLines::bandWidth(20), 32);
    EXPECT_DOUBLE_EQ(ShimmeringSkeletonLines::bandWidth(200), 84);
    EXPECT_NEAR(ShimmeringSkeletonLines::phase(nemora::Clock::TimePoint(1500ms)), 0.2, 1e-9);
    EXPECT_EQ(ShimmeringSkeletonLines({}).sizeHint(), QSize(0, 0));

    ManualClock clock;
    ShimmeringSkeletonLines lines({120, 80}, clock);
    // The width is that of the longest line, 120.
    EXPECT_EQ(lines.sizeHint(), QSize(120, 26));
    lines.resize(lines.sizeHint());
    clock.advance(500ms);
    const QImage early = lines.grab().toImage();
    clock.advance(300ms);
    EXPECT_NE(lines.grab().toImage(), early);
}

}  // namespace shimmering_skeleton_lines_tests
