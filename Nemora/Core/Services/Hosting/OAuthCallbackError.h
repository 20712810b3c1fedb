#pragma once

#include "Core/Services/Analytics/AnalyticsDescribable.h"
#include "Core/Services/Hosting/GitAuthProvider.h"
#include "Core/Services/LocalizedError.h"

#include <stdexcept>

namespace nemora {

// Failures of a sign-in callback and of the signed-in account.
class OAuthCallbackError : public std::runtime_error, public LocalizedError, public AnalyticsDescribable {
public:
    enum class Case {
        providerRejected,  // the provider or the backend refused the sign-in
        tokenRevoked,      // the provider no longer accepts the stored token
    };

    // `message` is the backend's text and is shown as it is.
    static OAuthCallbackError providerRejected(const QString& message);
    static OAuthCallbackError tokenRevoked(GitAuthProvider provider);

    Case kind() const { return kind_; }
    const QString& message() const { return message_; }
    GitAuthProvider provider() const { return provider_; }

    std::optional<QString> errorDescription() const override;
    // "providerRejected" or "tokenRevoked(<provider>)"; the backend's text stays out.
    QString analyticsDescription() const override;

private:
    OAuthCallbackError(Case kind, QString message, GitAuthProvider provider);

    Case kind_;
    QString message_;
    GitAuthProvider provider_;
};

}  // namespace nemora
