/*
 * Checks a manual clock, whose time moves only through advance(), and the steady clock on real
 * timers. Due callbacks run inside advance(), so their effects can be read right after it, while
 * the sleep test also runs the event loop to let the coroutine resume. Stepping to one millisecond
 * before a due time and then onto it pins the boundary without real waiting.
 */
#include "Core/Utilities/Clock.h"
#include "Core/Utilities/SteadyClock.h"

#include "Support/ManualClock.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <memory>

namespace clock_tests {

using namespace nemora;
using namespace std::chrono_literals;
using nemora::testing::drainEvents;
using nemora::testing::ManualClock;
using nemora::testing::waitForTask;

TEST(ManualClockTest, TimersFireInDueOrderAtTheirOwnTime) {
    ManualClock clock;
    const auto start = clock.now();
    std::vector<std::pair<std::string, Clock::Duration>> fired;
    auto record = [&](std::string name) {
        // The name is copied because record's parameter is gone once it returns. The time is read
        // inside the callback, so a timer due at 100 ms must see 100 ms even when a single
        // advance() covers 299 ms.
        return [&, name] {
            fired.emplace_back(name, std::chrono::duration_cast<Clock::Duration>(clock.now() - start));
        };
    };
    clock.singleShot(300ms, nullptr, record("c"));
    clock.singleShot(100ms, nullptr, record("a"));
    clock.singleShot(100ms, nullptr, record("b"));
    base::CancellationToken cancelled = clock.singleShot(50ms, nullptr, record("never"));
    cancelled.cancel();
    {
        QObject gone;
        // The context object dies at the end of this block, before the timer is due, and must take
        // the timer with it.
        clock.singleShot(10ms, &gone, record("context gone"));
    }

    clock.advance(299ms);
    // "a" and "b" are due together and fire in the order they were set; "c" was set first but is
    // due later.
    EXPECT_EQ(fired, (std::vector<std::pair<std::string, Clock::Duration>>{{"a", 100ms}, {"b", 100ms}}));
    // Only "c" is left: the cancelled timer and the one with a dead context no longer count.
    EXPECT_EQ(clock.pendingTimerCount(), 1u);
    clock.advance(1ms);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[2], (std::pair<std::string, Clock::Duration>{"c", 300ms}));
    EXPECT_EQ(clock.now() - start, 300ms);
}

TEST(ManualClockTest, SleepResumesWhenDueAndStopsAtOnceWhenCancelled) {
    ManualClock clock;
    bool woke = false;
    auto sleeper = [](Clock& clock, bool& woke) -> QCoro::Task<void> {
        co_await clock.sleep(5s);
        woke = true;
    };
    auto task = sleeper(clock, woke);
    clock.advance(4999ms);
    drainEvents();
    EXPECT_FALSE(woke);
    clock.advance(1ms);
    waitForTask(std::move(task));
    EXPECT_TRUE(woke);

    // Cancelled long before it is due: ends without the clock moving.
    base::CancellationToken token;
    auto cancelled = clock.sleep(1h, token);
    token.cancel();
    EXPECT_THROW(waitForTask(std::move(cancelled)), base::CancellationError);
    // A cancelled sleep must also remove its timer, not leave it pending for an hour.
    EXPECT_EQ(clock.pendingTimerCount(), 0u);

    base::CancellationToken already;
    already.cancel();
    EXPECT_THROW(waitForTask(clock.sleep(1s, already)), base::CancellationError);
}

TEST(SteadyClockTest, SleepsOnTheRealTimers) {
    SteadyClock clock;
    const auto before = clock.now();
    waitForTask(clock.sleep(20ms));
    // Only a lower bound, as real timers may fire late on a busy machine.
    EXPECT_GE(clock.now() - before, 20ms);
    EXPECT_EQ(&Clock::steady(), &Clock::steady());
}

}  // namespace clock_tests
