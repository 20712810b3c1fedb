/*
 * Passes each call of the account session interface on to a sign-in manager and repeats the
 * manager's three change signals as its own, keeping no copy of the user or the loading state.
 */
#include "Features/Settings/GitHubAccountSession.h"

#include "Core/Services/Hosting/GitHubAuthManager.h"

namespace nemora {

GitHubAccountSession::GitHubAccountSession(GitHubAuthManager& manager, QObject* parent)
    : AccountSession(parent), manager_(manager) {
    // Signal joined to signal: observers of the base class hear the manager's changes with no slot
    // between. A query made from such an observer reads the manager directly, so nothing here can
    // lag behind.
    connect(&manager_, &GitHubAuthManager::isAuthenticatedChanged, this, &AccountSession::isAuthenticatedChanged);
    connect(&manager_, &GitHubAuthManager::currentUserChanged, this, &AccountSession::currentUserChanged);
    connect(&manager_, &GitHubAuthManager::isLoadingChanged, this, &AccountSession::isLoadingChanged);
}

bool GitHubAccountSession::isAuthenticated() const { return manager_.isAuthenticated(); }
std::optional<GitHubUser> GitHubAccountSession::currentUser() const { return manager_.currentUser(); }
bool GitHubAccountSession::isLoading() const { return manager_.isLoading(); }
QCoro::Task<void> GitHubAccountSession::fetchCurrentUser() { return manager_.fetchCurrentUser(); }
bool GitHubAccountSession::canSignIn() const { return manager_.canSignIn(); }

void GitHubAccountSession::startOAuthFlow(GitAuthProvider provider) { manager_.startOAuthFlow(provider); }
void GitHubAccountSession::signOut() { manager_.signOut(); }

}  // namespace nemora
