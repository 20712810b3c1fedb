#pragma once

#include "Core/Services/Hosting/GitAuthProvider.h"
#include "Core/Services/Hosting/GitHubUser.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

namespace nemora {

// What the account pane and the welcome need of the sign-in state: who is
// signed in, whether a sign-in runs, and the three actions. The application
// hands the sign-in manager through GitHubAccountSession; tests a fake.
class AccountSession : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isAuthenticated() const = 0;
    virtual std::optional<GitHubUser> currentUser() const = 0;
    virtual bool isLoading() const = 0;
    // Whether this build has an account service to sign in to.
    virtual bool canSignIn() const { return true; }
    virtual QCoro::Task<void> fetchCurrentUser() = 0;
    // Throws when no account backend is configured.
    virtual void startOAuthFlow(GitAuthProvider provider) = 0;
    virtual void signOut() = 0;

signals:
    void isAuthenticatedChanged();
    void currentUserChanged();
    void isLoadingChanged();
};

}  // namespace nemora
