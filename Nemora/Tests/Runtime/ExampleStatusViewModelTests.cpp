/*
 * Drives the view model against a fake repository whose status call can be held open, so a test
 * decides when that call ends. The usual order is: place a hold, start the load, wait until the
 * call has entered the fake, then supersede, destroy or cancel, and only then release. Waiting for
 * entry matters, because otherwise the load might be stopped before it ever reached the
 * repository. Draining events afterwards gives late continuations their chance to do harm before
 * the expectations run.
 */
#include "Runtime/ExampleStatusViewModel.h"

#include <kelvane/GitCommand/GitError.h>
#include "Support/FakeGitRepository.h"
#include "Support/RecordingErrorReporter.h"
#include "Support/TaskWait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace example_status_view_model_tests {

using namespace nemora;
using kelvane::GitRepositoryProtocol;
using nemora::testing::drainEvents;
using nemora::testing::ExampleStatusViewModel;
using nemora::testing::FakeGitRepository;
using nemora::testing::processEventsUntil;
using nemora::testing::RecordingErrorReporter;

namespace {

kelvane::WorkingTreeStatus statusOf(std::initializer_list<const char*> paths) {
    kelvane::WorkingTreeStatus::Files files;
    for (const char* path : paths) {
        files.insertOrAssign(path, kelvane::WorkingTreeFile(path, std::nullopt, kelvane::GitChangeType::modified()));
    }
    return kelvane::WorkingTreeStatus(std::move(files));
}

}  // namespace

TEST(ExampleStatusViewModelTest, OfTwoOverlappingLoadsTheNewerWinsWhateverOrderTheyEnd) {
    auto fake = std::make_shared<FakeGitRepository>();
    RecordingErrorReporter alerts;
    ExampleStatusViewModel model(fake, alerts);
    QSignalSpy pathsChanged(&model, &ExampleStatusViewModel::pathsChanged);

    auto older = fake->hold(&GitRepositoryProtocol::getWorkingTreeStatus);
    model.reload();
    ASSERT_TRUE(older.waitUntilEntered());
    // Placed only after the first call has entered, so that each reload meets its own hold.
    auto newer = fake->hold(&GitRepositoryProtocol::getWorkingTreeStatus);
    model.reload();
    ASSERT_TRUE(newer.waitUntilEntered());

    newer.release(statusOf({"new.txt"}));
    ASSERT_TRUE(processEventsUntil([&] { return !model.isLoading(); }));
    // The older load resumes with a superseded token, so its co_await throws CancellationError and
    // load() leaves before setPaths() and setIsLoading().
    older.release(statusOf({"old.txt"}));
    drainEvents(20);

    EXPECT_EQ(model.paths(), QStringList{"new.txt"});
    // One change, from empty to new.txt; a second would mean that old.txt was shown, even briefly.
    EXPECT_EQ(pathsChanged.count(), 1);
    EXPECT_FALSE(model.isLoading());
}

TEST(ExampleStatusViewModelTest, AnOwnerDestroyedWhileGitRunsIsNeverTouched) {
    auto fake = std::make_shared<FakeGitRepository>();
    RecordingErrorReporter alerts;
    auto model = std::make_unique<ExampleStatusViewModel>(fake, alerts);
    auto held = fake->hold(&GitRepositoryProtocol::getWorkingTreeStatus);
    model->reload();
    ASSERT_TRUE(held.waitUntilEntered());
    model.reset();
    // Under ASan, any use of the destroyed model after this fails the run.
    held.release(statusOf({"a.txt"}));
    drainEvents(20);

    auto failing = std::make_unique<ExampleStatusViewModel>(fake, alerts);
    auto heldFailure = fake->hold(&GitRepositoryProtocol::getWorkingTreeStatus);
    failing->reload();
    ASSERT_TRUE(heldFailure.waitUntilEntered());
    // The same with an error: had load() handled it as a failure, an alert would be recorded in
    // alerts, which outlives both models.
    failing.reset();
    heldFailure.releaseWithError(kelvane::GitError::logFailed("late failure"));
    drainEvents(20);
    EXPECT_TRUE(alerts.alerts().empty());
}

TEST(ExampleStatusViewModelTest, ACancelledLoadShowsNothingAndAFailureShowsItsMessage) {
    auto fake = std::make_shared<FakeGitRepository>();
    RecordingErrorReporter alerts;
    ExampleStatusViewModel model(fake, alerts);
    QSignalSpy pathsChanged(&model, &ExampleStatusViewModel::pathsChanged);

    auto held = fake->hold(&GitRepositoryProtocol::getWorkingTreeStatus);
    model.reload();
    ASSERT_TRUE(held.waitUntilEntered());
    // cancel() clears the loading flag itself, since a cancelled load() rethrows before its own
    // reset.
    model.cancel();
    held.release(statusOf({"a.txt"}));
    drainEvents(20);
    EXPECT_TRUE(model.paths().isEmpty());
    EXPECT_EQ(pathsChanged.count(), 0);
    EXPECT_TRUE(alerts.alerts().empty());

    fake->on(&GitRepositoryProtocol::getWorkingTreeStatus).throws(kelvane::GitError::logFailed("bad object"));
    model.reload();
    // load() shows the alert and then clears the flag without suspending in between, so
    // isLoading() can be checked right after this wait.
    ASSERT_TRUE(processEventsUntil([&] { return !alerts.messages().isEmpty(); }));
    EXPECT_TRUE(alerts.messages().front().contains("bad object"));
    EXPECT_TRUE(model.paths().isEmpty());
    EXPECT_FALSE(model.isLoading());
}

}  // namespace example_status_view_model_tests
