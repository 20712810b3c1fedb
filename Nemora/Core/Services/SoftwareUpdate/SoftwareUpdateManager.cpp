/*
 * Drives the update backend and turns its answers into state for the user interface. A request
 * starts the updater if needed, marks a check as running and calls the backend. The answer comes
 * back as a delegate signal, whose handler stores the outcome and rereads the backend's session
 * state and last check date. The private setters emit signals when a value differs, and status()
 * derives one value from the stored state.
 */
#include "Core/Services/SoftwareUpdate/SoftwareUpdateManager.h"

#include "Core/Services/SoftwareUpdate/NoFeedUpdaterBackend.h"
#include "Core/Utilities/Observable.h"

namespace nemora {

SoftwareUpdateManager::SoftwareUpdateManager(std::unique_ptr<UpdaterBackend> backend,
                                             std::optional<CurrentAppVersion> currentVersion, QObject* parent)
    : QObject(parent),
      delegate_(std::make_unique<UpdaterDelegate>()),
      backend_(backend ? std::move(backend) : std::make_unique<NoFeedUpdaterBackend>()),
      currentVersion_(currentVersion.value_or(CurrentAppVersion::bundle())) {
    backend_->setDelegate(delegate_.get());
    connect(delegate_.get(), &UpdaterDelegate::foundValidUpdate, this, &SoftwareUpdateManager::handleUpdateFound);
    connect(delegate_.get(), &UpdaterDelegate::foundNoUpdate, this, &SoftwareUpdateManager::handleNoUpdateFound);
    connect(delegate_.get(), &UpdaterDelegate::aborted, this, &SoftwareUpdateManager::handleUpdateError);
    connect(delegate_.get(), &UpdaterDelegate::finishedUpdateCycle, this,
            &SoftwareUpdateManager::handleUpdateFinished);
}

SoftwareUpdateManager::~SoftwareUpdateManager() {
    // The backend goes first: it may still hold the delegate.
    backend_.reset();
}

void SoftwareUpdateManager::start() {
    if (hasStartedUpdater_) return;
    hasStartedUpdater_ = true;
    backend_->startUpdater();
    refreshUpdaterState();
}

// Checking is set before the old error is cleared, so a listener sees failed turn into checking,
// without a passing upToDate or available in between. Callers run this before the backend call, so
// that the backend's answer has the last word.
void SoftwareUpdateManager::beginCheck() {
    setIsChecking(true);
    setErrorMessage(std::nullopt);
}

void SoftwareUpdateManager::probeForUpdatesOnStartup() {
    start();
    if (!backend_->automaticallyChecksForUpdates() || !backend_->canCheckForUpdates()) return;
    beginCheck();
    backend_->checkForUpdateInformation();
}

void SoftwareUpdateManager::checkForUpdates() {
    start();
    if (!backend_->canCheckForUpdates()) return;
    beginCheck();
    backend_->checkForUpdateInformation();
}

void SoftwareUpdateManager::installUpdate() {
    start();
    if (!backend_->canCheckForUpdates()) return;
    beginCheck();
    backend_->checkForUpdates();
}

void SoftwareUpdateManager::setAutomaticallyChecksForUpdates(bool enabled) {
    backend_->setAutomaticallyChecksForUpdates(enabled);
    refreshUpdaterState();
}

// The order matters when several inputs are set: if one check found 2.0 and the next one fails,
// availableVersion_ still holds 2.0 but the result is failed.
UpdateStatus SoftwareUpdateManager::status() const {
    if (isChecking_) return UpdateStatus::checking;
    if (errorMessage_) return UpdateStatus::failed;
    if (updateAvailable()) return UpdateStatus::available;
    if (!lastCheckedAt_) return UpdateStatus::notChecked;
    return UpdateStatus::upToDate;
}

// The signal goes out last, so its listeners already read the new version. It is also sent when
// the same version is found again and the setter stays silent.
void SoftwareUpdateManager::handleUpdateFound(const UpdateItem& item) {
    setAvailableVersion(item.displayVersion);
    setErrorMessage(std::nullopt);
    refreshUpdaterState();
    emit updateAvailableFound();
}

void SoftwareUpdateManager::handleNoUpdateFound() {
    setAvailableVersion(std::nullopt);
    setErrorMessage(std::nullopt);
    refreshUpdaterState();
}

// A benign error clears the message: code 4007 from NemoraUpdater shows nothing, while 4007 from
// another domain is shown.
void SoftwareUpdateManager::handleUpdateError(const UpdaterError& error) {
    setErrorMessage(error.isBenign() ? std::nullopt : std::optional<QString>(error.localizedDescription));
    refreshUpdaterState();
}

// A cycle that ends without a real error leaves the message alone, so one set by a preceding abort
// survives.
void SoftwareUpdateManager::handleUpdateFinished(const std::optional<UpdaterError>& error) {
    if (error && !error->isBenign()) setErrorMessage(error->localizedDescription);
    refreshUpdaterState();
}

// This is also what ends the checking state, once the backend reports no session.
void SoftwareUpdateManager::refreshUpdaterState() {
    setIsChecking(backend_->sessionInProgress());
    setLastCheckedAt(backend_->lastUpdateCheckDate());
}

void SoftwareUpdateManager::setAvailableVersion(std::optional<QString> version) {
    if (!assignIfChanged(availableVersion_, std::move(version))) return;
    emit availableVersionChanged();
    emit statusChanged();
}

void SoftwareUpdateManager::setIsChecking(bool checking) {
    if (!assignIfChanged(isChecking_, checking)) return;
    emit isCheckingChanged();
    emit statusChanged();
}

void SoftwareUpdateManager::setLastCheckedAt(std::optional<QDateTime> date) {
    if (!assignIfChanged(lastCheckedAt_, std::move(date))) return;
    emit lastCheckedAtChanged();
    emit statusChanged();
}

void SoftwareUpdateManager::setErrorMessage(std::optional<QString> message) {
    if (!assignIfChanged(errorMessage_, std::move(message))) return;
    emit errorMessageChanged();
    emit statusChanged();
}

}  // namespace nemora
