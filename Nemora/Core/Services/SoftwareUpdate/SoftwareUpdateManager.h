#pragma once

#include "Core/Services/SoftwareUpdate/CurrentAppVersion.h"
#include "Core/Services/SoftwareUpdate/UpdateStatus.h"
#include "Core/Services/SoftwareUpdate/UpdaterBackend.h"
#include "Core/Services/SoftwareUpdate/UpdaterDelegate.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace nemora {

// The state of self-updating that the Updates pane shows: starts the updater
// once, probes at launch when automatic checks are on, runs checks, hands
// installation to the backend, and turns the backend's callbacks into state.
class SoftwareUpdateManager : public QObject {
    Q_OBJECT

public:
    // Without a backend, NoFeedUpdaterBackend; without a version, CurrentAppVersion::bundle().
    explicit SoftwareUpdateManager(std::unique_ptr<UpdaterBackend> backend = nullptr,
                                   std::optional<CurrentAppVersion> currentVersion = std::nullopt,
                                   QObject* parent = nullptr);
    ~SoftwareUpdateManager() override;

    void start();
    void probeForUpdatesOnStartup();
    void checkForUpdates();
    void installUpdate();

    const CurrentAppVersion& currentVersion() const { return currentVersion_; }
    const std::optional<QString>& availableVersion() const { return availableVersion_; }
    bool isChecking() const { return isChecking_; }
    const std::optional<QDateTime>& lastCheckedAt() const { return lastCheckedAt_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }

    bool updateAvailable() const { return availableVersion_.has_value(); }
    bool canCheckForUpdates() const { return backend_->canCheckForUpdates(); }
    // A release feed is configured; the Updates pane says so when none is.
    bool hasUpdateSource() const { return backend_->hasUpdateSource(); }
    bool automaticallyChecksForUpdates() const { return backend_->automaticallyChecksForUpdates(); }
    void setAutomaticallyChecksForUpdates(bool enabled);
    UpdateStatus status() const;

signals:
    // A newer release was found (the shell opens the Updates pane).
    void updateAvailableFound();
    void availableVersionChanged();
    void isCheckingChanged();
    void lastCheckedAtChanged();
    void errorMessageChanged();
    // Any input of `status()` changed.
    void statusChanged();

private:
    void handleUpdateFound(const UpdateItem& item);
    void handleNoUpdateFound();
    void handleUpdateError(const UpdaterError& error);
    void handleUpdateFinished(const std::optional<UpdaterError>& error);
    void refreshUpdaterState();
    void beginCheck();

    void setAvailableVersion(std::optional<QString> version);
    void setIsChecking(bool checking);
    void setLastCheckedAt(std::optional<QDateTime> date);
    void setErrorMessage(std::optional<QString> message);

    std::unique_ptr<UpdaterDelegate> delegate_;
    std::unique_ptr<UpdaterBackend> backend_;
    bool hasStartedUpdater_ = false;
    CurrentAppVersion currentVersion_;
    std::optional<QString> availableVersion_;
    bool isChecking_ = false;
    std::optional<QDateTime> lastCheckedAt_;
    std::optional<QString> errorMessage_;
};

}  // namespace nemora
