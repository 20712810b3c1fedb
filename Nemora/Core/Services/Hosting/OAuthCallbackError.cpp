/*
 * Builds sign-in errors through two named constructors and words them in one helper. The
 * constructor uses that helper for what(), and errorDescription() calls it again from the stored
 * fields, so both follow the same rules.
 */
#include "Core/Services/Hosting/OAuthCallbackError.h"

#include "Core/Utilities/Localized.h"

namespace nemora {

namespace {

QString describe(OAuthCallbackError::Case kind, const QString& message, GitAuthProvider provider) {
    switch (kind) {
    case OAuthCallbackError::Case::providerRejected: return message;
    case OAuthCallbackError::Case::tokenRevoked:
        return Localized(QStringLiteral("errors.providerTokenRevoked"), displayName(provider));
    }
    return {};
}

}  // namespace

// The base class is initialised before the members, so describe() still sees the full message; it
// is moved into message_ only afterwards.
OAuthCallbackError::OAuthCallbackError(Case kind, QString message, GitAuthProvider provider)
    : std::runtime_error(describe(kind, message, provider).toStdString()),
      kind_(kind),
      message_(std::move(message)),
      provider_(provider) {}

OAuthCallbackError OAuthCallbackError::providerRejected(const QString& message) {
    // The provider is just a filler here, since the text does not use it; provider() is meaningful
    // for tokenRevoked alone.
    return OAuthCallbackError(Case::providerRejected, message, GitAuthProvider::github);
}

OAuthCallbackError OAuthCallbackError::tokenRevoked(GitAuthProvider provider) {
    return OAuthCallbackError(Case::tokenRevoked, {}, provider);
}

std::optional<QString> OAuthCallbackError::errorDescription() const {
    return describe(kind_, message_, provider_);
}

QString OAuthCallbackError::analyticsDescription() const {
    switch (kind_) {
    case Case::providerRejected: return QStringLiteral("providerRejected");
    case Case::tokenRevoked: return QStringLiteral("tokenRevoked(%1)").arg(rawValue(provider_));
    }
    return {};
}

}  // namespace nemora
