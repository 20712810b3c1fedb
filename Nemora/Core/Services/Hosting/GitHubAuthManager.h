#pragma once

#include "Core/Services/Authentication/APIConfig.h"
#include "Core/Services/Hosting/CreateRepoResponse.h"
#include "Core/Services/Hosting/GitAuthProvider.h"
#include "Core/Services/Hosting/GitHubAuthManaging.h"
#include "Core/Services/Hosting/GitHubUser.h"

#include <wirehaul/HTTP/URL.h>
#include <kelvane/Protocols/CredentialWritable.h>
#include <wirehaul/Protocols/NetworkServiceProtocol.h>

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace nemora {

class Clock;
class GitHubTokenProvider;
class SupabaseTokenProvider;
class UserDefaults;

// The sign-in state of the process for GitHub and GitLab: whether a user is
// signed in, who, and with which provider. Signs in through the account
// backend's browser sign-in, hands the provider token to git, signs out, and
// creates repositories on the connected provider. GUI thread only.
//
// A callback is accepted only for the sign-in this process started last, and
// only once: the sign-in's random state travels in the callback address and
// must come back unchanged.
class GitHubAuthManager : public GitHubAuthManaging {
    Q_OBJECT

public:
    // What the keyring said about the stored sign-in. It is asked off the GUI
    // thread at start; while it gives no answer (locked, unreachable, slow)
    // the state is `unavailable`, not signed out, and it is asked again.
    enum class KeychainStatus { checking, available, unavailable };

    static constexpr auto connectedProviderKey = "nemora.connectedGitProvider";
    // The account whose credential was handed to git, so that sign-out takes
    // back exactly that one (also after a restart).
    static constexpr auto credentialUsernameKey = "nemora.gitCredentialUsername";
    static constexpr auto gitHubAPIBaseURL = "https://api.github.com";
    static constexpr auto gitLabAPIBaseURL = "https://gitlab.com/api/v4";

    struct Dependencies {
        std::shared_ptr<kelvane::CredentialWritable> credentialStore;
        // The standard user defaults when null.
        UserDefaults* defaults = nullptr;
        // The public APIs when absent.
        std::optional<wirehaul::URL> gitHubAPIBase;
        std::optional<wirehaul::URL> gitLabAPIBase;
        // Opens the authorisation address; the default browser when empty.
        std::function<bool(const QUrl&)> openURL;
        // APIConfig::current() when absent.
        std::optional<APIConfig> apiConfig;
        // GitHubConfig::callbackScheme() when empty.
        QString callbackScheme;
        // How long to wait before asking a keyring that gave no answer again.
        std::chrono::milliseconds keychainRetryInterval = std::chrono::seconds(10);
        // Clock::steady() when null.
        Clock* clock = nullptr;
    };

    explicit GitHubAuthManager(std::shared_ptr<kelvane::CredentialWritable> credentialStore, QObject* parent = nullptr);
    explicit GitHubAuthManager(Dependencies dependencies, QObject* parent = nullptr);
    ~GitHubAuthManager() override;

    bool isAuthenticated() const override { return isAuthenticated_; }
    bool canSignIn() const override { return apiConfig_.authAPIBaseURL().has_value(); }
    const std::optional<GitHubUser>& currentUser() const { return currentUser_; }
    bool isLoading() const { return isLoading_; }
    GitAuthProvider connectedProvider() const override { return connectedProvider_; }
    const std::shared_ptr<GitHubTokenProvider>& tokenProvider() const { return tokenProvider_; }
    const std::shared_ptr<SupabaseTokenProvider>& supabaseTokenProvider() const { return supabaseTokenProvider_; }
    void setSupabaseTokenProvider(std::shared_ptr<SupabaseTokenProvider> provider);

    // Remembers the provider and a new sign-in state and opens the backend's
    // authorisation address in the browser. Throws
    // AccountBackendError::notConfigured when there is no usable backend.
    void startOAuthFlow(GitAuthProvider provider);

    // Completes the pending sign-in from `<scheme>://callback?state=...#<tokens>`;
    // true once it did. Ignores, silently (false, nothing stored), URLs on
    // another scheme, without the pending sign-in's state, without a fragment
    // or without an access token. Throws OAuthCallbackError::providerRejected
    // for an "error" item, KeychainError when the provider token cannot be
    // stored, and fetchCurrentUser's errors.
    virtual QCoro::Task<bool> handleCallback(QUrl url);

    // Reads the signed-in user from the connected provider and hands the
    // provider token to git for the provider's host (failures there are
    // ignored). A 401 answer signs out and throws tokenRevoked.
    virtual QCoro::Task<void> fetchCurrentUser();

    // Forgets the tokens, the session and the connected provider, and takes
    // back git's credential of this account (in the background).
    void signOut();

    // A repository (on GitLab: a project) of the signed-in user.
    QCoro::Task<CreateRepoResponse> createRepo(QString name, bool isPrivate) override;

signals:
    void currentUserChanged();
    void isLoadingChanged();
    // Each answer of the keyring that changed what is known of it.
    void keychainStatusChanged(nemora::GitHubAuthManager::KeychainStatus status);
    void supabaseTokenProviderChanged();

private:
    struct PendingSignIn {
        GitAuthProvider provider;
        QString state;
    };

    void setIsAuthenticated(bool value);
    void setCurrentUser(std::optional<GitHubUser> value);
    void setIsLoading(bool value);
    void setConnectedProvider(GitAuthProvider value);
    void setKeychainStatus(KeychainStatus value);
    // Reads the stored provider token off the GUI thread; signs in with it
    // once the keyring answers, unless a sign-in or sign-out came after
    // `generation`.
    QCoro::Task<void> restoreSession(std::uint64_t generation);

    bool isAuthenticated_ = false;
    std::optional<GitHubUser> currentUser_;
    bool isLoading_ = false;
    KeychainStatus keychainStatus_ = KeychainStatus::checking;
    GitAuthProvider connectedProvider_ = GitAuthProvider::github;
    std::shared_ptr<GitHubTokenProvider> tokenProvider_;
    std::shared_ptr<kelvane::CredentialWritable> credentialStore_;
    std::shared_ptr<SupabaseTokenProvider> supabaseTokenProvider_;
    std::shared_ptr<wirehaul::NetworkServiceProtocol> apiService_;
    std::shared_ptr<wirehaul::NetworkServiceProtocol> gitlabApiService_;

    std::optional<PendingSignIn> pendingSignIn_;
    // Changes at every sign-in and sign-out, so an answer that arrives after
    // the account changed is dropped.
    std::uint64_t accountGeneration_ = 0;
    UserDefaults& defaults_;
    std::function<bool(const QUrl&)> openURL_;
    APIConfig apiConfig_;
    QString callbackScheme_;
    Clock& clock_;
    std::chrono::milliseconds keychainRetryInterval_;
};

}  // namespace nemora
