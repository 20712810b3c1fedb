#include "Core/Managers/RemoteError.h"

#include "Core/Utilities/Localized.h"

namespace nemora {

namespace {

QString message(RemoteError::Case kind, const QString& provider) {
    switch (kind) {
    case RemoteError::Case::noRemote: return Localized(QStringLiteral("error.remote.noRemote"), provider);
    case RemoteError::Case::requiresAuthentication: return Localized(QStringLiteral("error.remote.requiresAuthentication"));
    }
    return {};
}

}  // namespace

RemoteError::RemoteError(Case kind, QString provider)
    : std::runtime_error(message(kind, provider).toStdString()), kind_(kind), provider_(std::move(provider)) {}

std::optional<QString> RemoteError::errorDescription() const {
    return message(kind_, provider_);
}

QString RemoteError::analyticsDescription() const {
    switch (kind_) {
    case Case::noRemote: return QStringLiteral("noRemote(%1)").arg(provider_);
    case Case::requiresAuthentication: return QStringLiteral("requiresAuthentication");
    }
    return {};
}

}  // namespace nemora
