/*
 * Maps each update status to the key of the text that describes it.
 */
#include "Core/Services/SoftwareUpdate/UpdateStatus.h"

namespace nemora {

QString textKey(UpdateStatus status) {
    switch (status) {
    case UpdateStatus::notChecked: return QStringLiteral("settings.updates.statusCheck");
    case UpdateStatus::checking: return QStringLiteral("settings.updates.statusChecking");
    case UpdateStatus::upToDate: return QStringLiteral("settings.updates.statusUpToDate");
    case UpdateStatus::available: return QStringLiteral("settings.updates.statusAvailable");
    case UpdateStatus::failed: return QStringLiteral("settings.updates.statusFailed");
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn of
    // an unhandled one.
    return {};
}

}  // namespace nemora
