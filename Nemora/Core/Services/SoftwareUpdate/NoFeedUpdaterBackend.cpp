/*
 * Completes a check without contacting anything: a queued call records the time and then reports
 * no update, followed by the end of the cycle.
 */
#include "Core/Services/SoftwareUpdate/NoFeedUpdaterBackend.h"

#include "Core/Services/SoftwareUpdate/UpdaterDelegate.h"

#include <QMetaObject>

namespace nemora {

void NoFeedUpdaterBackend::check() {
    inProgress_ = true;
    // Results arrive later, as a framework's would.
    QMetaObject::invokeMethod(
        &callbackContext_,
        [this] {
            lastCheck_ = QDateTime::currentDateTimeUtc();
            // Cleared before the delegate is called, so the flag already reads as finished during
            // its callbacks.
            inProgress_ = false;
            if (!delegate_) return;
            delegate_->foundNoUpdate();
            delegate_->finishedUpdateCycle(std::nullopt);
        },
        Qt::QueuedConnection);
}

}  // namespace nemora
