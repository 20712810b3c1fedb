#pragma once

#include "Core/Services/SoftwareUpdate/UpdaterBackend.h"

namespace nemora {

// The backend while no release feed is configured: on Linux the application
// is updated the way it was installed. Nothing can be checked, so nothing
// claims a check was made or found the application up to date.
class NoFeedUpdaterBackend : public UpdaterBackend {
public:
    void setDelegate(UpdaterDelegate*) override {}
    bool hasUpdateSource() const override { return false; }
    void startUpdater() override {}
    bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    bool canCheckForUpdates() const override { return false; }
    bool sessionInProgress() const override { return false; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return std::nullopt; }
    void checkForUpdateInformation() override {}
    void checkForUpdates() override {}
};

}  // namespace nemora
