/*
 * Drives SoftwareUpdateManager through a fake updater backend that shares a plain state struct
 * with the test. Calls on the manager arrive in the backend as counters and flags, and the test
 * answers through the delegate pointer that the manager has registered. A simulated check runs in
 * a fixed order: the manager starts it, endCycle marks it as over, then the delegate reports a
 * result or an error. The last tests cover where the installed version comes from and a manager
 * that has no release feed.
 */
#include "Core/Services/SoftwareUpdate/SoftwareUpdateManager.h"

#include "Support/TaskWait.h"

#include <QSignalSpy>

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace software_update_manager_tests {

using namespace nemora;

namespace {

// Lives outside the backend because the manager owns the backend through a unique_ptr; the test
// keeps its access through this struct.
struct BackendState {
    // Not owned. The manager has to register itself through setDelegate before a test can fire a
    // callback.
    UpdaterDelegate* delegate = nullptr;
    int starts = 0;
    int backgroundChecks = 0;
    int userChecks = 0;
    bool automatic = true;
    bool canCheck = true;
    // Set by both kinds of check and taken back by endCycle in the fixture, so a check lasts until
    // the test ends it.
    bool inProgress = false;
    std::optional<QDateTime> lastCheck;
};

// The test plays the framework: it answers the manager's questions from the
// shared state and fires the delegate callbacks itself.
class FakeBackend : public UpdaterBackend {
public:
    // Keeps a reference, so the state must outlive the backend.
    explicit FakeBackend(BackendState& state) : state_(state) {}
    void setDelegate(UpdaterDelegate* delegate) override { state_.delegate = delegate; }
    void startUpdater() override { ++state_.starts; }
    bool automaticallyChecksForUpdates() const override { return state_.automatic; }
    void setAutomaticallyChecksForUpdates(bool enabled) override { state_.automatic = enabled; }
    bool canCheckForUpdates() const override { return state_.canCheck; }
    bool sessionInProgress() const override { return state_.inProgress; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return state_.lastCheck; }
    // Only marks the session as running and reports no result. That leaves the test time to look
    // at the manager while it is checking.
    void checkForUpdateInformation() override {
        ++state_.backgroundChecks;
        state_.inProgress = true;
    }
    void checkForUpdates() override {
        ++state_.userChecks;
        state_.inProgress = true;
    }

private:
    BackendState& state_;
};

class SoftwareUpdateManagerTest : public ::testing::Test {
protected:
    // Must stay declared before the manager. Members are destroyed in reverse order, so the state
    // is still there while the manager and its backend go away.
    BackendState backend;
    SoftwareUpdateManager manager{std::make_unique<FakeBackend>(backend), CurrentAppVersion{"1.2.0"}};

    // The framework ends a cycle: no longer in progress, checked just now.
    void endCycle() {
        // Runs before the delegate callbacks, so that a manager asking the backend from within a
        // callback finds the session over and dated.
        backend.inProgress = false;
        backend.lastCheck = QDateTime::currentDateTimeUtc();
    }
    // Uses the backend's own domain, because the benign codes count only there.
    static UpdaterError frameworkError(int code) {
        return {UpdaterError::backendDomain, code, QStringLiteral("framework error %1").arg(code)};
    }
};

}  // namespace

TEST_F(SoftwareUpdateManagerTest, StartsTheUpdaterOnceWhicheverRunsFirst) {
    EXPECT_EQ(manager.status(), UpdateStatus::notChecked);
    // start() has not been called yet, so the check itself must start the updater.
    manager.checkForUpdates();
    EXPECT_EQ(backend.starts, 1);
    EXPECT_EQ(backend.backgroundChecks, 1);
    EXPECT_TRUE(manager.isChecking());
    EXPECT_EQ(manager.status(), UpdateStatus::checking);
    manager.start();
    // Installing goes through the backend's user check: userChecks rises to 1 while
    // backgroundChecks stays at 1.
    manager.installUpdate();
    EXPECT_EQ(backend.starts, 1);
    EXPECT_EQ(backend.userChecks, 1);

    // A refused check does nothing.
    backend.canCheck = false;
    manager.checkForUpdates();
    EXPECT_EQ(backend.backgroundChecks, 1);
}

TEST_F(SoftwareUpdateManagerTest, ProbeRespectsAutomaticChecks) {
    backend.automatic = false;
    manager.probeForUpdatesOnStartup();
    // With automatic checks off, the probe still starts the updater; only the check is left out.
    EXPECT_EQ(backend.starts, 1);
    EXPECT_EQ(backend.backgroundChecks, 0);
    EXPECT_FALSE(manager.isChecking());

    // The setter writes through to the backend, so the second probe finds the setting on and runs
    // the first background check.
    manager.setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(manager.automaticallyChecksForUpdates());
    manager.probeForUpdatesOnStartup();
    EXPECT_EQ(backend.backgroundChecks, 1);
    EXPECT_TRUE(manager.isChecking());
}

TEST_F(SoftwareUpdateManagerTest, FoundAndNotFound) {
    QSignalSpy availableCalls(&manager, &SoftwareUpdateManager::updateAvailableFound);
    QSignalSpy versionChanges(&manager, &SoftwareUpdateManager::availableVersionChanged);

    manager.checkForUpdates();
    endCycle();
    // The version is reported first and the end of the cycle second. A cycle that ends without an
    // error must not wipe out what was found.
    backend.delegate->foundValidUpdate({"1.3.0"});
    backend.delegate->finishedUpdateCycle(std::nullopt);
    EXPECT_EQ(manager.availableVersion(), QStringLiteral("1.3.0"));
    EXPECT_EQ(manager.status(), UpdateStatus::available);
    EXPECT_EQ(availableCalls.count(), 1);

    // The same version again notifies nobody.
    backend.delegate->foundValidUpdate({"1.3.0"});
    // Counts both reports of 1.3.0: the first changed the version from none, the second changed
    // nothing.
    EXPECT_EQ(versionChanges.count(), 1);

    manager.checkForUpdates();
    endCycle();
    // Finding nothing withdraws the version found earlier, so the status moves from available to
    // upToDate.
    backend.delegate->foundNoUpdate();
    backend.delegate->finishedUpdateCycle(std::nullopt);
    EXPECT_EQ(manager.availableVersion(), std::nullopt);
    EXPECT_EQ(manager.status(), UpdateStatus::upToDate);
    EXPECT_TRUE(manager.lastCheckedAt().has_value());
}

TEST_F(SoftwareUpdateManagerTest, ErrorsAndBenignErrors) {
    manager.checkForUpdates();
    endCycle();
    // Each benign code arrives by both routes, as an abort and as the error that ends the cycle.
    // Neither may leave a message or a failed status.
    for (int benign : {UpdaterError::noUpdateFoundCode, UpdaterError::installationCanceledCode}) {
        backend.delegate->aborted(frameworkError(benign));
        backend.delegate->finishedUpdateCycle(frameworkError(benign));
        EXPECT_EQ(manager.errorMessage(), std::nullopt) << benign;
        EXPECT_NE(manager.status(), UpdateStatus::failed);
    }

    backend.delegate->aborted(frameworkError(2001));
    EXPECT_EQ(manager.errorMessage(), QStringLiteral("framework error 2001"));
    EXPECT_EQ(manager.status(), UpdateStatus::failed);
    // The end of the cycle without an error leaves the message.
    backend.delegate->finishedUpdateCycle(std::nullopt);
    EXPECT_EQ(manager.status(), UpdateStatus::failed);
    // Another domain's 1001 is not benign.
    backend.delegate->finishedUpdateCycle(UpdaterError{"Other", 1001, "other failure"});
    EXPECT_EQ(manager.errorMessage(), QStringLiteral("other failure"));

    // Checking wins over an error and an available version.
    backend.delegate->foundValidUpdate({"2.0"});
    backend.delegate->aborted(frameworkError(3));
    manager.checkForUpdates();
    // endCycle has not run since the last check, so the backend still reports a session, and that
    // outranks the error that has just arrived.
    backend.delegate->aborted(frameworkError(3));
    EXPECT_EQ(manager.status(), UpdateStatus::checking);

    // A failed check followed by a successful one clears the message.
    endCycle();
    // This callback is enough to clear the message, without finishedUpdateCycle. The 2.0 found
    // earlier no longer counts either.
    backend.delegate->foundNoUpdate();
    EXPECT_EQ(manager.errorMessage(), std::nullopt);
    EXPECT_EQ(manager.status(), UpdateStatus::upToDate);
}

TEST(CurrentAppVersionTest, MissingVersionIsZero) {
    EXPECT_EQ(CurrentAppVersion::from("").version, QStringLiteral("0"));
    EXPECT_EQ(CurrentAppVersion::from("2.1").version, QStringLiteral("2.1"));
    EXPECT_EQ(textKey(UpdateStatus::available), QStringLiteral("settings.updates.statusAvailable"));
}

// The installed version shown by Software Update and About: the build's
// when the application sets none, never "0".
TEST(CurrentAppVersionTest, TheInstalledVersionIsTheBuildsWhenTheApplicationSetsNone) {
    // The application version is global to the process. It is saved here and put back at the end,
    // so that other tests see it unchanged.
    const QString set = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(CurrentAppVersion::bundle().version, CurrentAppVersion::buildVersion());
    // Wants exactly three numbers: "1.2.0" matches, "1.2" and "1.2.0-beta" don't.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(CurrentAppVersion::buildVersion()).hasMatch())
        << CurrentAppVersion::buildVersion().toStdString();
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0"));
    EXPECT_EQ(CurrentAppVersion::bundle().version, QStringLiteral("3.0"));
    QCoreApplication::setApplicationVersion(set);
}

// Without a release feed nothing is checked: no check runs, none is dated,
// and nothing claims the application is up to date.
TEST(NoFeedUpdaterBackendTest, NothingIsCheckedOrClaimed) {
    // Built without arguments, the manager has no update source, and the three requests below must
    // pass without effect.
    SoftwareUpdateManager manager;
    EXPECT_FALSE(manager.hasUpdateSource());
    manager.probeForUpdatesOnStartup();
    manager.checkForUpdates();
    manager.installUpdate();
    EXPECT_FALSE(manager.isChecking());
    // Lets queued events run first, so that a check started late would still show in the date or
    // the status below.
    nemora::testing::drainEvents();
    EXPECT_FALSE(manager.canCheckForUpdates());
    EXPECT_FALSE(manager.automaticallyChecksForUpdates());
    EXPECT_FALSE(manager.lastCheckedAt());
    EXPECT_EQ(manager.status(), UpdateStatus::notChecked);
}

}  // namespace software_update_manager_tests
