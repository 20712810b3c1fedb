#include "Core/Services/Authentication/KeychainError.h"

#include "Core/Utilities/Localized.h"

namespace nemora {

KeychainError::KeychainError(Case kind, std::int32_t status)
    : std::runtime_error(Localized(QStringLiteral("errors.keychainWriteFailed"), status).toStdString()),
      kind_(kind),
      status_(status) {}

std::optional<QString> KeychainError::errorDescription() const {
    return Localized(QStringLiteral("errors.keychainWriteFailed"), status_);
}

QString KeychainError::analyticsDescription() const {
    return QStringLiteral("saveFailed(%1)").arg(status_);
}

}  // namespace nemora
