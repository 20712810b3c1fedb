/*
 * Supplies the texts of the sign-in error: a localized one for the user and a fixed one for
 * analytics. None of them looks at the case, so a second case would need a branch in each
 * function.
 */
#include "Core/Services/CommitGenerator/CommitMessageGenerationError.h"

#include "Core/Utilities/Localized.h"

namespace nemora {

// The what() text is fixed at construction, while errorDescription looks the text up again on each
// call.
CommitMessageGenerationError::CommitMessageGenerationError(Case kind)
    : std::runtime_error(Localized(QStringLiteral("errors.signInRequiredCommitMessage")).toStdString()), kind_(kind) {}

std::optional<QString> CommitMessageGenerationError::errorDescription() const {
    return Localized(QStringLiteral("errors.signInRequiredCommitMessage"));
}

QString CommitMessageGenerationError::analyticsDescription() const {
    return QStringLiteral("authenticationRequired");
}

}  // namespace nemora
