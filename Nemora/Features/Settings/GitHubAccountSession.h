/*
 * An adapter that puts a sign-in manager behind the account session interface, so that the
 * settings panes need not know the manager's type.
 */
#pragma once

#include "Features/Settings/AccountSession.h"

namespace nemora {

class GitHubAuthManager;

// The application's sign-in manager as an account session.
class GitHubAccountSession final : public AccountSession {
    Q_OBJECT

public:
    explicit GitHubAccountSession(GitHubAuthManager& manager, QObject* parent = nullptr);

    bool isAuthenticated() const override;
    std::optional<GitHubUser> currentUser() const override;
    bool isLoading() const override;
    bool canSignIn() const override;
    QCoro::Task<void> fetchCurrentUser() override;
    void startOAuthFlow(GitAuthProvider provider) override;
    void signOut() override;

private:
    // Held by reference and not owned: the manager has to outlive this object.
    GitHubAuthManager& manager_;
};

}  // namespace nemora
