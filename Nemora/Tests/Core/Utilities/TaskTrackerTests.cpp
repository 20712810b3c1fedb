/*
 * Checks that cancelling through a tracker reaches tokens added both before and after another one
 * was cancelled, and that adding a token leaves the running ones alone.
 */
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
    EXPECT_FALSE(running.isCancelled()) << "tracking cancels nothing";

    tracker.cancelAll();
    EXPECT_TRUE(running.isCancelled());
    EXPECT_TRUE(added.isCancelled());
}

}  // namespace task_tracker_tests
