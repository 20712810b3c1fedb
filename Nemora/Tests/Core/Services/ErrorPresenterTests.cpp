#include "Core/Services/ErrorPresenter.h"

#include "Core/Services/LocalizedError.h"
#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/EventLoopResume.h"
#include <kelvane/GitCommand/GitError.h>
#include "Support/TaskWait.h"

#include <QSignalSpy>
#include <QUnhandledException>

#include <gtest/gtest.h>

namespace error_presenter_tests {

using namespace nemora;
using nemora::testing::waitForTask;

namespace {

struct DescribedError : std::runtime_error, LocalizedError {
    std::optional<QString> description;
    DescribedError(std::optional<QString> description)
        : std::runtime_error("fallback what"), description(std::move(description)) {}
    std::optional<QString> errorDescription() const override { return description; }
};

template <typename E>
std::exception_ptr errorOf(E error) {
    return std::make_exception_ptr(std::move(error));
}

}  // namespace

TEST(ErrorPresenterTest, ShowsFailuresButNeverCancellations) {
    ErrorPresenter presenter;
    QSignalSpy shown(&presenter, &ErrorPresenter::isShowingChanged);
    QSignalSpy messages(&presenter, &ErrorPresenter::messageChanged);

    presenter.showAlert(errorOf(base::CancellationError()));
    presenter.showAlert(std::make_exception_ptr(QUnhandledException(errorOf(base::CancellationError()))));
    EXPECT_FALSE(presenter.isShowing());
    EXPECT_EQ(shown.count(), 0);

    presenter.showAlert(errorOf(kelvane::GitError::gitNotFound()));
    EXPECT_TRUE(presenter.isShowing());
    EXPECT_EQ(presenter.message(), QString::fromUtf8(kelvane::GitError::gitNotFound().what()));

    // A second failure replaces the message of the alert already up.
    presenter.showAlert(errorOf(std::runtime_error("second")));
    EXPECT_TRUE(presenter.isShowing());
    EXPECT_EQ(presenter.message(), QStringLiteral("second"));
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(messages.count(), 2);

    presenter.setIsShowing(false);
    presenter.setIsShowing(false);
    EXPECT_EQ(shown.count(), 2);
}

TEST(ErrorPresenterTest, MessagePrefersTheLocalizedDescription) {
    EXPECT_EQ(errorMessage(errorOf(DescribedError(QStringLiteral("Localised text")))), QStringLiteral("Localised text"));
    EXPECT_EQ(errorMessage(errorOf(DescribedError(std::nullopt))), QStringLiteral("fallback what"));
    EXPECT_EQ(errorMessage(errorOf(42)), QStringLiteral("The operation couldn’t be completed."));
    EXPECT_EQ(errorMessage(std::make_exception_ptr(QUnhandledException(errorOf(std::runtime_error("inner"))))),
              QStringLiteral("inner"));
}

TEST(ErrorPresenterTest, RunCatchingReportsOutcomes) {
    ErrorPresenter presenter;
    int followUps = 0;
    std::exception_ptr followedError;
    auto onError = [&](std::exception_ptr error) -> QCoro::Task<void> {
        ++followUps;
        followedError = error;
        co_return;
    };
    auto failing = [](std::exception_ptr error) {
        return [error]() -> QCoro::Task<void> {
            co_await yieldToEventLoop();
            std::rethrow_exception(error);
        };
    };

    // Success.
    EXPECT_TRUE(waitForTask(presenter.runCatching(ErrorPresentationPolicy::alert, []() -> QCoro::Task<void> { co_return; },
                                              onError)));
    EXPECT_EQ(followUps, 0);

    // Cancellation: false, nothing shown, no follow-up.
    EXPECT_FALSE(waitForTask(presenter.runCatching(ErrorPresentationPolicy::alert, failing(errorOf(base::CancellationError())),
                                               onError)));
    EXPECT_FALSE(presenter.isShowing());
    EXPECT_EQ(followUps, 0);

    // Silent: follow-up only.
    EXPECT_FALSE(waitForTask(presenter.runCatching(ErrorPresentationPolicy::silent,
                                               failing(errorOf(std::runtime_error("quiet"))), onError)));
    EXPECT_FALSE(presenter.isShowing());
    EXPECT_EQ(followUps, 1);
    EXPECT_EQ(errorMessage(followedError), QStringLiteral("quiet"));

    // Alert: shown, then the follow-up.
    EXPECT_FALSE(waitForTask(presenter.runCatching(ErrorPresentationPolicy::alert,
                                               failing(errorOf(std::runtime_error("loud"))), onError)));
    EXPECT_TRUE(presenter.isShowing());
    EXPECT_EQ(presenter.message(), QStringLiteral("loud"));
    EXPECT_EQ(followUps, 2);

    // Without a follow-up.
    EXPECT_FALSE(waitForTask(presenter.runCatching(ErrorPresentationPolicy::alert,
                                               failing(errorOf(std::runtime_error("plain"))))));
    EXPECT_EQ(presenter.message(), QStringLiteral("plain"));
}

}  // namespace error_presenter_tests
