/*
 * Checks the fade between old and new line counts with a clock that moves only when told. Changes
 * made before the view is shown, or that repeat the present counts, start no fade.
 */
#include "DesignSystem/Components/LineStatsView.h"

#include "Support/ManualClock.h"

#include <gtest/gtest.h>

namespace line_stats_view_tests {

using nemora::LineStatsView;
using namespace std::chrono_literals;

TEST(LineStatsViewTest, NewCountsFadeInOnViewAndKeepRoomForTheOldOnes) {
    nemora::testing::ManualClock clock;
    LineStatsView view({1234, 5678}, nullptr, clock);
    view.setStats({1235, 5678});
    EXPECT_FALSE(view.isAnimating()) << "not on view yet";
    view.show();
    view.setStats({1235, 5678});
    EXPECT_FALSE(view.isAnimating()) << "the same counts are no change";

    const int wide = view.sizeHint().width();
    view.setStats({1, 2});
    EXPECT_TRUE(view.isAnimating());
    EXPECT_EQ(view.sizeHint().width(), wide) << "the fading counts keep their room";
    // One second outlasts the fade; afterwards the width shrinks to the new counts and no timer
    // may remain.
    clock.advance(1s);
    EXPECT_FALSE(view.isAnimating());
    EXPECT_LT(view.sizeHint().width(), wide);
    EXPECT_EQ(clock.pendingTimerCount(), 0u);
}

}  // namespace line_stats_view_tests
