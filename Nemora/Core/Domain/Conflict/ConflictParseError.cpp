/*
 * Words the error twice: localized for people, and in a fixed untranslated form for analytics.
 */
#include "Core/Domain/Conflict/ConflictParseError.h"

#include "Core/Utilities/Localized.h"

namespace nemora {

ConflictParseError::ConflictParseError(Case kind, int line)
    : std::runtime_error(Localized(QStringLiteral("conflict.error.unterminatedMarker"), line).toStdString()),
      kind_(kind),
      line_(line) {}

std::optional<QString> ConflictParseError::errorDescription() const {
    return Localized(QStringLiteral("conflict.error.unterminatedMarker"), line_);
}

QString ConflictParseError::analyticsDescription() const {
    // The name is written out, not taken from `kind_`, so a further case would need its own text.
    return QStringLiteral("unterminatedConflict(%1)").arg(line_);
}

}  // namespace nemora
