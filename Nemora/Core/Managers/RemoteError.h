#pragma once

#include "Core/Services/Analytics/AnalyticsDescribable.h"
#include "Core/Services/LocalizedError.h"

#include <QString>

#include <stdexcept>

namespace nemora {

// Failures of the remote operations that need something of the user first.
class RemoteError : public std::runtime_error, public LocalizedError, public AnalyticsDescribable {
public:
    enum class Case {
        noRemote,                // no usable origin remote on the connected provider
        requiresAuthentication,  // a signed-in account is needed
    };

    // `provider` names the connected hosting provider.
    static RemoteError noRemote(const QString& provider) { return RemoteError(Case::noRemote, provider); }
    static RemoteError requiresAuthentication() { return RemoteError(Case::requiresAuthentication, {}); }

    Case kind() const { return kind_; }
    const QString& provider() const { return provider_; }

    std::optional<QString> errorDescription() const override;
    // "noRemote(<provider>)" or "requiresAuthentication".
    QString analyticsDescription() const override;

private:
    RemoteError(Case kind, QString provider);

    Case kind_;
    QString provider_;
};

}  // namespace nemora
