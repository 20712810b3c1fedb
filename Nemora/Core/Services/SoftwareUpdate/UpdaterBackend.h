#pragma once

#include <QDateTime>

#include <optional>

namespace nemora {

class UpdaterDelegate;

// What the update manager needs of an update framework. Results of checks
// arrive later through the delegate, on the GUI thread.
class UpdaterBackend {
public:
    virtual ~UpdaterBackend() = default;

    // Called once, before anything else; the delegate outlives the backend.
    virtual void setDelegate(UpdaterDelegate* delegate) = 0;
    // A release feed is configured: without one nothing is ever checked.
    virtual bool hasUpdateSource() const { return true; }
    virtual void startUpdater() = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual bool sessionInProgress() const = 0;
    virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;
    // A background check that shows no interface.
    virtual void checkForUpdateInformation() = 0;
    // A user-initiated check that offers to download and install what it finds.
    virtual void checkForUpdates() = 0;
};

}  // namespace nemora
