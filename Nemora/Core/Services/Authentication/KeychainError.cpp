#include "Core/Services/Authentication/KeychainError.h"

#include "Core/Utilities/Localized.h"

namespace nemora {

namespace {

QString messageKey(KeychainError::Case kind) {
    return kind == KeychainError::Case::readFailed ? QStringLiteral("errors.keychainReadFailed")
                                                   : QStringLiteral("errors.keychainWriteFailed");
}

}  // namespace

KeychainError::KeychainError(Case kind, std::int32_t status)
    : std::runtime_error(Localized(messageKey(kind), status).toStdString()), kind_(kind), status_(status) {}

std::optional<QString> KeychainError::errorDescription() const {
    return Localized(messageKey(kind_), status_);
}

QString KeychainError::analyticsDescription() const {
    return QStringLiteral("%1(%2)")
        .arg(kind_ == Case::readFailed ? QStringLiteral("readFailed") : QStringLiteral("saveFailed"))
        .arg(status_);
}

}  // namespace nemora
