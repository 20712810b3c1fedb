#pragma once

#include "Core/Services/Hosting/GitHubAuthManaging.h"

#include <QStringList>

#include <exception>

namespace nemora::testing {

// Stands in for the sign-in manager: a settable sign-in state (setSignedIn
// notifies, a plain write does not), and a
// repository creation that answers with a scripted clone URL (or error) and
// remembers what it was asked for.
class FakeGitHubAuthManager final : public GitHubAuthManaging {
public:
    bool signedIn = true;
    bool accountBackend = true;
    GitAuthProvider provider = GitAuthProvider::github;
    QString cloneURL = QStringLiteral("https://github.com/owner/repo");
    std::exception_ptr createFailure;
    QStringList createdNames;

    // Signs in or out as the real manager does, telling whoever follows.
    void setSignedIn(bool value) {
        if (signedIn == value) return;
        signedIn = value;
        emit isAuthenticatedChanged();
    }

    bool isAuthenticated() const override { return signedIn; }
    bool canSignIn() const override { return accountBackend; }
    GitAuthProvider connectedProvider() const override { return provider; }
    QCoro::Task<CreateRepoResponse> createRepo(QString name, bool) override {
        createdNames.append(name);
        if (createFailure) std::rethrow_exception(createFailure);
        co_return CreateRepoResponse{cloneURL};
    }
};

}  // namespace nemora::testing
