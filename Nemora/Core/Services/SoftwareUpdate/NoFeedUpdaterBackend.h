#pragma once

#include "Core/Services/SoftwareUpdate/UpdaterBackend.h"

#include <QObject>

namespace nemora {

// The backend while no release feed is configured: on Linux the application
// is updated with the system's packages, so every check completes at once
// finding no newer release.
class NoFeedUpdaterBackend : public UpdaterBackend {
public:
    void setDelegate(UpdaterDelegate* delegate) override { delegate_ = delegate; }
    void startUpdater() override { started_ = true; }
    bool automaticallyChecksForUpdates() const override { return automaticChecks_; }
    void setAutomaticallyChecksForUpdates(bool enabled) override { automaticChecks_ = enabled; }
    bool canCheckForUpdates() const override { return started_ && !inProgress_; }
    bool sessionInProgress() const override { return inProgress_; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return lastCheck_; }
    void checkForUpdateInformation() override { check(); }
    void checkForUpdates() override { check(); }

private:
    void check();

    UpdaterDelegate* delegate_ = nullptr;
    bool started_ = false;
    bool automaticChecks_ = true;
    bool inProgress_ = false;
    std::optional<QDateTime> lastCheck_;
    QObject callbackContext_;  // drops pending results when the backend goes
};

}  // namespace nemora
