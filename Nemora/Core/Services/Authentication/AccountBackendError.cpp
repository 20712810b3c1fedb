#include "Core/Services/Authentication/AccountBackendError.h"

#include "Core/Utilities/Localized.h"

namespace nemora {

AccountBackendError::AccountBackendError(Case kind)
    : std::runtime_error(Localized(QStringLiteral("errors.accountBackendNotConfigured")).toStdString()), kind_(kind) {}

std::optional<QString> AccountBackendError::errorDescription() const {
    return Localized(QStringLiteral("errors.accountBackendNotConfigured"));
}

QString AccountBackendError::analyticsDescription() const {
    return QStringLiteral("notConfigured");
}

}  // namespace nemora
