/*
 * An exception for remote operations that carries a case and a provider, and derives from them
 * three texts: one for what(), an optional localized one for the user, and a fixed one for
 * analytics.
 */
#include "Core/Managers/RemoteError.h"

#include "Core/Utilities/Localized.h"

namespace nemora {

namespace {

std::optional<QString> message(RemoteError::Case kind, GitAuthProvider provider) {
    switch (kind) {
    case RemoteError::Case::noRemote: return Localized(QStringLiteral("errors.noRemoteConfigured"), displayName(provider));
    case RemoteError::Case::requiresAuthentication: return std::nullopt;
    case RemoteError::Case::unexpectedCloneURL:
        return Localized(QStringLiteral("errors.unexpectedCloneURL"), displayName(provider), host(provider));
    }
    return std::nullopt;
}

std::string whatText(RemoteError::Case kind, GitAuthProvider provider) {
    // what() needs some text in every case, so the one without a user message falls back to a
    // plain English sentence.
    if (auto text = message(kind, provider)) return text->toStdString();
    return "Sign in to continue.";
}

}  // namespace

// The base class is built before the members, so the text is made from the arguments and not from
// kind_ and provider_.
RemoteError::RemoteError(Case kind, GitAuthProvider provider)
    : std::runtime_error(whatText(kind, provider)), kind_(kind), provider_(provider) {}

std::optional<QString> RemoteError::errorDescription() const {
    return message(kind_, provider_);
}

QString RemoteError::analyticsDescription() const {
    switch (kind_) {
    case Case::noRemote: return QStringLiteral("noRemote(%1)").arg(rawValue(provider_));
    case Case::requiresAuthentication: return QStringLiteral("requiresAuthentication");
    case Case::unexpectedCloneURL:
        return QStringLiteral("unexpectedCloneURL(%1)").arg(rawValue(provider_));
    }
    return {};
}

}  // namespace nemora
