/*
 * Builds an error whose what() and user-facing description share one localized text, while
 * analytics gets a fixed, untranslated word.
 */
#include "Core/Services/Backend/LanguageModelBackendError.h"

#include "Core/Utilities/Localized.h"

namespace nemora {

LanguageModelBackendError::LanguageModelBackendError(Case kind)
    : std::runtime_error(Localized(QStringLiteral("errors.languageModelBackendNotConfigured")).toStdString()),
      kind_(kind) {}

// Looks the text up on each call; what() keeps the one from construction.
std::optional<QString> LanguageModelBackendError::errorDescription() const {
    return Localized(QStringLiteral("errors.languageModelBackendNotConfigured"));
}

QString LanguageModelBackendError::analyticsDescription() const {
    return QStringLiteral("notConfigured");
}

}  // namespace nemora
