/*
 * Runs callables through runBlocking, which moves them to another thread and hands the value or
 * exception back to the awaiting coroutine. The tests drive these tasks from the GUI thread with
 * waitForTask, which returns the task's value or rethrows its failure. A cancelled token replaces
 * either outcome with a CancellationError, whether it was cancelled before the callable starts or
 * while it runs.
 */
#include "Core/Utilities/BlockingCall.h"

#include <kelvane/GitCommand/GitError.h>
#include "Support/TaskWait.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace blocking_call_tests {

using namespace nemora;
using nemora::testing::waitForTask;

TEST(BlockingCallTest, RunsOffTheGuiThreadAndResumesOnIt) {
    QThread* const gui = QThread::currentThread();
    // The lambda stays in a named variable because its coroutine reads gui through the closure
    // after resuming; a temporary closure would be gone by then.
    auto task = [gui]() -> QCoro::Task<std::pair<bool, bool>> {
        auto check = runBlocking([gui] { return QThread::currentThread() != gui; });
        const bool workerWasOffGui = co_await std::move(check);
        co_return std::pair{workerWasOffGui, QThread::currentThread() == gui};
    };
    const auto [offGui, resumedOnGui] = waitForTask(task());
    EXPECT_TRUE(offGui);
    EXPECT_TRUE(resumedOnGui);

    std::atomic<int> calls = 0;
    waitForTask(runBlocking([&calls] { ++calls; }));
    EXPECT_EQ(calls.load(), 1);
}

TEST(BlockingCallTest, RethrowsTheOriginalException) {
    auto task = []() -> QCoro::Task<int> {
        // The return type is spelled out because a body that only throws would deduce void, and
        // the task needs an int.
        auto failing = runBlocking([]() -> int { throw kelvane::GitError::logFailed("boom"); });
        co_return co_await std::move(failing);
    };
    try {
        waitForTask(task());
        FAIL() << "expected a GitError";
    } catch (const kelvane::GitError& error) {
        EXPECT_EQ(error.kind(), kelvane::GitError::Case::logFailed);
    }
    EXPECT_THROW(waitForTask(runBlocking([] { throw std::out_of_range("x"); })), std::out_of_range);
}

TEST(BlockingCallTest, TokenIsCheckedBeforeAndAfterTheCall) {
    base::CancellationToken cancelledFirst;
    cancelledFirst.cancel();
    bool ran = false;
    EXPECT_THROW(waitForTask(runBlocking(cancelledFirst, [&ran] { ran = true; })), base::CancellationError);
    // A token cancelled beforehand must keep the callable from starting at all.
    EXPECT_FALSE(ran);

    // Cancelled while the call runs: the finished value is dropped.
    base::CancellationToken token;
    // Cancelling from inside the callable places the cancel between the two checks without any
    // timing; the captured copy shares its state with token.
    EXPECT_THROW(waitForTask(runBlocking(token, [token] {
                     token.cancel();
                     return 5;
                 })),
                 base::CancellationError);

    base::CancellationToken untouched;
    EXPECT_EQ(waitForTask(runBlocking(untouched, [] { return 7; })), 7);
}

TEST(TaskWaitTest, ReturnsValuesAndRethrowsWithoutHanging) {
    auto throwing = []() -> QCoro::Task<int> {
        // Awaiting something first makes the throw happen on resumption, not inside the call that
        // creates the task. The immediate task below covers the opposite case, finishing without a
        // suspension.
        auto nothing = runBlocking([] {});
        co_await std::move(nothing);
        throw std::logic_error("thrown after a suspension");
    };
    EXPECT_THROW(waitForTask(throwing()), std::logic_error);
    auto immediate = []() -> QCoro::Task<QString> { co_return QStringLiteral("done"); };
    EXPECT_EQ(waitForTask(immediate()), QStringLiteral("done"));
}

}  // namespace blocking_call_tests
