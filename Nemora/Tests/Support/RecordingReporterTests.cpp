/*
 * Checks the recording reporters themselves, since other tests rely on what they keep. One test
 * sends a failure and cancellations through the error reporter and compares what is stored with
 * what a user would see. The other writes to the analytics and crash reporters from several
 * threads and checks that no record is lost.
 */
#include "Support/RecordingAnalyticsReporter.h"
#include "Support/RecordingCrashReporter.h"
#include "Support/RecordingErrorReporter.h"

#include "Core/Services/Analytics/AppAnalyticsEvent.h"
#include <kelvane/GitCommand/GitError.h>
#include "Support/TaskWait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace nemora;
using nemora::testing::waitForTask;

TEST(RecordingReporterTest, ErrorReporterKeepsWhatRunCatchingShows) {
    nemora::testing::RecordingErrorReporter reporter;
    auto failing = reporter.runCatching(ErrorPresentationPolicy::alert, []() -> QCoro::Task<void> {
        throw kelvane::GitError::stageFailed("a.txt");
        // Never reached, but it makes the lambda a coroutine, so the throw surfaces through the
        // task and not from the call itself.
        co_return;
    });
    EXPECT_FALSE(waitForTask(std::move(failing)));
    auto cancelled = reporter.runCatching(ErrorPresentationPolicy::alert, []() -> QCoro::Task<void> {
        throw base::CancellationError();
        co_return;
    });
    EXPECT_FALSE(waitForTask(std::move(cancelled)));
    reporter.showAlert(std::make_exception_ptr(base::CancellationError()));

    EXPECT_THAT(reporter.messages(),
                ::testing::ElementsAre(QString::fromStdString(kelvane::GitError::stageFailed("a.txt").what())));
    // The stage failure and the direct showAlert make two; a cancellation inside runCatching must
    // add none.
    EXPECT_EQ(reporter.alerts().size(), 2u);
    EXPECT_TRUE(reporter.alerts().back().isCancellation);
    const auto errors = reporter.errorsOf<kelvane::GitError>();
    // Stops the test here on a mismatch, as front() needs an element.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().kind(), kelvane::GitError::Case::stageFailed);
}

TEST(RecordingReporterTest, AnalyticsAndCrashReportersKeepEveryRecordFromSeveralThreads) {
    nemora::testing::RecordingAnalyticsReporter analytics;
    nemora::testing::RecordingCrashReporter crashes;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                analytics.track(AppAnalyticsEvent::launched());
                crashes.record(QStringLiteral("GitError.stageFailed"),
                               AnalyticsProperties{{QStringLiteral("area"), AnalyticsValue::string("clone")}});
            }
        });
    }
    // All writers must finish before the totals are read: 4 threads times 100 rounds gives 400 in
    // each reporter.
    for (auto& thread : threads) thread.join();

    const QString launched = AppAnalyticsEvent::launched().name();
    EXPECT_EQ(analytics.count(launched), 400);
    ASSERT_TRUE(analytics.last(launched).has_value());
    EXPECT_TRUE(analytics.last(launched)->properties.isEmpty());
    EXPECT_EQ(crashes.count(), 400u);
    EXPECT_EQ(crashes.lastContextText(QStringLiteral("area")), QStringLiteral("clone"));
    // The record exists but lacks this key, which must read as no value.
    EXPECT_EQ(crashes.lastContextText(QStringLiteral("outcome")), std::nullopt);
}
