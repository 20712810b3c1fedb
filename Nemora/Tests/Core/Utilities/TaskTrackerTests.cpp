#include "Core/Utilities/TaskTracker.h"

#include <gtest/gtest.h>

namespace task_tracker_tests {

using namespace nemora;

TEST(TaskTrackerTest, ForgetsCancelledTasksAndCancelsWhatItHolds) {
    TaskTracker tracker;
    base::CancellationToken cancelled, running, added;
    tracker.track(cancelled);
    tracker.track(running);
    cancelled.cancel();

    tracker.track(added);
    ASSERT_EQ(tracker.tasks().size(), 2);
    EXPECT_FALSE(tracker.tasks()[0].isCancelled());

    tracker.cancelAll();
    EXPECT_TRUE(running.isCancelled());
    EXPECT_TRUE(added.isCancelled());
    EXPECT_TRUE(tracker.tasks().isEmpty());
}

}  // namespace task_tracker_tests
