#include "Core/Utilities/DetachedTask.h"

#include "Core/Services/ErrorPresenter.h"
#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/EventLoopResume.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

using namespace nemora;

TEST(DetachedTaskTest, FailuresReachTheErrorPathAndCancellationsStaySilent) {
    ErrorPresenter presenter;
    auto onFailure = [&presenter](std::exception_ptr error) { presenter.showAlert(error); };
    bool finished = false;

    startDetached(
        [](bool& done) -> QCoro::Task<void> {
            co_await yieldToEventLoop();
            done = true;
        }(finished),
        onFailure);
    startDetached(
        []() -> QCoro::Task<void> {
            co_await yieldToEventLoop();
            throw CancellationError();
        }(),
        onFailure);
    EXPECT_TRUE(nemora::testing::processEventsUntil([&] { return finished; }));
    nemora::testing::drainEvents();
    EXPECT_FALSE(presenter.isShowing());

    startDetached(
        []() -> QCoro::Task<void> {
            co_await yieldToEventLoop();
            throw std::runtime_error("lost before");
        }(),
        onFailure);
    EXPECT_TRUE(nemora::testing::processEventsUntil([&] { return presenter.isShowing(); }));
    EXPECT_EQ(presenter.message(), QStringLiteral("lost before"));
}

TEST(DetachedTaskTest, AnEmptyFailureHandlerIsRefused) {
    auto task = []() -> QCoro::Task<void> { co_return; };
    EXPECT_THROW(startDetached(task(), {}), std::invalid_argument);
}
