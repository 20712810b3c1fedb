/*
 * Supplies one localized sign-in message for both what() and errorDescription, and a separate
 * fixed word for analytics.
 */
#include "Features/Conflict/Resolution/ConflictResolutionError.h"

#include "Core/Utilities/Localized.h"

namespace nemora {

ConflictResolutionError::ConflictResolutionError(Case kind)
    : std::runtime_error(Localized(QStringLiteral("errors.signInRequiredConflictResolution")).toStdString()),
      kind_(kind) {}

std::optional<QString> ConflictResolutionError::errorDescription() const {
    return Localized(QStringLiteral("errors.signInRequiredConflictResolution"));
}

// Left untranslated, so analytics gets the same value in every language.
QString ConflictResolutionError::analyticsDescription() const { return QStringLiteral("authenticationRequired"); }

}  // namespace nemora
