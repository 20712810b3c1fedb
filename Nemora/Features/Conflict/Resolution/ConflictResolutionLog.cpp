/*
 * Defines the log category, with debug output off by default.
 */
#include "Features/Conflict/Resolution/ConflictResolutionLog.h"

namespace nemora {

Q_LOGGING_CATEGORY(conflictResolutionLog, "dev.vantrel.macOS.Nemora.ConflictResolution", QtWarningMsg)

}  // namespace nemora
