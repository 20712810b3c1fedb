/*
 * Checks startDetached, which runs a coroutine that nobody awaits and passes its failure to a
 * handler. The handlers forward to an ErrorPresenter, where an ordinary error ends in a message
 * and a cancellation in silence. The form with an owner drops the report once that owner is
 * destroyed, although the coroutine itself still runs to its end. An empty handler or a null owner
 * is refused with invalid_argument.
 */
#include "Core/Utilities/DetachedTask.h"

#include "Core/Services/ErrorPresenter.h"
#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/EventLoopResume.h"
#include "Support/ManualEvent.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <memory>

namespace detached_task_tests {

using namespace nemora;

TEST(DetachedTaskTest, FailuresReachTheErrorPathAndCancellationsStaySilent) {
    ErrorPresenter presenter;
    auto onFailure = [&presenter](std::exception_ptr error) { presenter.showAlert(error); };
    bool finished = false;

    // The coroutine lambdas here capture nothing and take what they need as parameters. The lambda
    // is a temporary that is gone when this statement ends, while parameters live on in the
    // coroutine's frame.
    startDetached(
        [](bool& done) -> QCoro::Task<void> {
            co_await yieldToEventLoop();
            done = true;
        }(finished),
        onFailure);
    startDetached(
        []() -> QCoro::Task<void> {
            co_await yieldToEventLoop();
            throw base::CancellationError();
        }(),
        onFailure);
    EXPECT_TRUE(nemora::testing::processEventsUntil([&] { return finished; }));
    // finished tells only of the first task; draining gives the cancelled one time to end before
    // the silence is checked.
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

// The handler reaches a presenter the owner keeps, as a view's handler reaches
// its model's reporter. The task ends after the owner either way; only a live
// owner's handler hears of its failure.
TEST(DetachedTaskTest, AnOwnedTaskReportsItsFailureOnlyWhileTheOwnerLives) {
    for (const bool ownerGone : {false, true}) {
        SCOPED_TRACE(ownerGone ? "owner gone" : "owner alive");
        auto owner = std::make_unique<QObject>();
        // As a child of the owner the presenter is deleted with it, so calling the handler after
        // owner.reset() would reach a dead object.
        auto* presenter = new ErrorPresenter(owner.get());
        nemora::testing::ManualEvent step;
        bool ended = false;
        startDetached(
            owner.get(),
            [](nemora::testing::ManualEvent& event, bool& done) -> QCoro::Task<void> {
                co_await event.wait();
                done = true;
                throw std::runtime_error("late");
            }(step, ended),
            [presenter](std::exception_ptr error) { presenter->showAlert(error); });
        // The task is still suspended on step here, so the owner is gone before the failure
        // happens.
        if (ownerGone) owner.reset();
        step.set();
        EXPECT_TRUE(nemora::testing::processEventsUntil([&] { return ended; }));
        // ended is set just before the throw; draining lets the report arrive, or shows that none
        // comes.
        nemora::testing::drainEvents();
        if (!ownerGone) {
            EXPECT_EQ(presenter->message(), QStringLiteral("late"));
        }
    }

    auto task = []() -> QCoro::Task<void> { co_return; };
    EXPECT_THROW(startDetached(nullptr, task(), [](std::exception_ptr) {}), std::invalid_argument);
}

}  // namespace detached_task_tests
