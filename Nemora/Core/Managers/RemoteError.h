#pragma once

#include "Core/Services/Analytics/AnalyticsDescribable.h"
#include "Core/Services/Hosting/GitAuthProvider.h"
#include "Core/Services/LocalizedError.h"

#include <QString>

#include <stdexcept>

namespace nemora {

// Failures of the remote operations that need something of the user first.
class RemoteError : public std::runtime_error, public LocalizedError, public AnalyticsDescribable {
public:
    enum class Case {
        noRemote,                // no origin remote on GitHub or GitLab
        requiresAuthentication,  // a signed-in account is needed
        unexpectedCloneURL,      // a new hosted repository answered with a clone URL not on its provider
    };

    // `provider`: the connected provider, where a repository could be created.
    static RemoteError noRemote(GitAuthProvider provider) { return RemoteError(Case::noRemote, provider); }
    static RemoteError requiresAuthentication() {
        return RemoteError(Case::requiresAuthentication, GitAuthProvider::github);
    }
    // The repository exists on `provider` now; it was not added as origin.
    static RemoteError unexpectedCloneURL(GitAuthProvider provider) {
        return RemoteError(Case::unexpectedCloneURL, provider);
    }

    Case kind() const { return kind_; }
    GitAuthProvider provider() const { return provider_; }

    // None for requiresAuthentication: it is answered with the sign-in, not a message.
    std::optional<QString> errorDescription() const override;
    // "noRemote(<provider>)", "requiresAuthentication" or "unexpectedCloneURL(<provider>)".
    QString analyticsDescription() const override;

private:
    RemoteError(Case kind, GitAuthProvider provider);

    Case kind_;
    GitAuthProvider provider_;
};

}  // namespace nemora
