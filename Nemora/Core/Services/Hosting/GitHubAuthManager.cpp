/*
 * Keeps one process-wide sign-in in step across the keyring, the user defaults, git's credential
 * store and two API services that share a token provider. A sign-in runs from startOAuthFlow()
 * through the browser to handleCallback(), which stores the tokens and then calls
 * fetchCurrentUser(); a restart goes through restoreSession() instead. Blocking work runs through
 * runBlocking() while the coroutine is suspended, so code after a co_await checks that the manager
 * still exists before touching it. The account generation tells a late answer that it belongs to a
 * former account.
 */
#include "Core/Services/Hosting/GitHubAuthManager.h"

#include "Core/Services/Authentication/AccountBackendError.h"
#include "Core/Services/Authentication/KeychainService.h"
#include "Core/Services/Authentication/SupabaseTokenProvider.h"
#include "Core/Services/Hosting/GitHubAPIRequest.h"
#include "Core/Services/Hosting/GitHubConfig.h"
#include "Core/Services/Hosting/GitHubTokenProvider.h"
#include "Core/Services/Hosting/GitLabAPIRequest.h"
#include "Core/Services/Hosting/GitLabCreateProjectResponse.h"
#include "Core/Services/Hosting/GitLabUser.h"
#include "Core/Services/Hosting/OAuthCallbackError.h"
#include "Core/Services/Hosting/OAuthState.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/BlockingCall.h"
#include "Core/Utilities/Clock.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/Observable.h"

#include <wirehaul/Service/NetworkError.h>
#include <wirehaul/Service/NetworkService.h>

#include <QDesktopServices>
#include "Core/Utilities/LifetimeGuard.h"
#include <QUrlQuery>

#include <cmath>

namespace nemora {

namespace {

// The fallback's parse result is dereferenced without a test, so it must be a valid URL constant.
// A base from the dependencies replaces it entirely.
std::shared_ptr<wirehaul::NetworkServiceProtocol> makeService(const std::optional<wirehaul::URL>& base,
                                                              const char* fallback,
                                                              std::shared_ptr<GitHubTokenProvider> tokens) {
    wirehaul::URL url = base ? *base : *wirehaul::URL::parse(fallback);
    return std::make_shared<wirehaul::Network::Service>(wirehaul::ServerConfig::authenticated(url, std::move(tokens)));
}

// An exception_ptr can only be inspected by rethrowing it. It must not be null, which the caller
// ensures by testing the failure first.
bool isUnauthorized(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const wirehaul::NetworkError& networkError) {
        return networkError.kind() == wirehaul::NetworkError::Case::badServerResponse &&
               networkError.statusCode() == wirehaul::HTTP::StatusCode::unauthorized;
    } catch (...) {
        return false;
    }
}

// The first value of `name`, percent-decoded ("+" stays as it is); nothing
// when the item is missing.
std::optional<QString> firstValue(const QUrlQuery& items, const QString& name) {
    if (!items.hasQueryItem(name)) return std::nullopt;
    return items.queryItemValue(name, QUrl::FullyDecoded);
}

// "3600" becomes 3600.0; a missing item, "abc", "inf" or "nan" gives nothing, so the session never
// receives a lifetime that is not a finite number.
std::optional<double> lifetime(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    bool ok = false;
    const double seconds = text->toDouble(&ok);
    if (!ok || !std::isfinite(seconds)) return std::nullopt;
    return seconds;
}

// Raises the flag on construction and lowers it on destruction, so each early co_return and each
// exception in handleCallback() ends the loading state too.
struct LoadingScope {
    std::function<void(bool)> set;
    explicit LoadingScope(std::function<void(bool)> setter) : set(std::move(setter)) { set(true); }
    ~LoadingScope() { set(false); }
};

}  // namespace

GitHubAuthManager::GitHubAuthManager(std::shared_ptr<kelvane::CredentialWritable> credentialStore, QObject* parent)
    : GitHubAuthManager(Dependencies{std::move(credentialStore)}, parent) {}

// The defaults and the clock are kept as references, so objects passed in must outlive the
// manager. The remaining dependencies are moved or copied into members.
GitHubAuthManager::GitHubAuthManager(Dependencies dependencies, QObject* parent)
    : GitHubAuthManaging(parent),
      credentialStore_(std::move(dependencies.credentialStore)),
      defaults_(dependencies.defaults ? *dependencies.defaults : UserDefaults::standard()),
      openURL_(std::move(dependencies.openURL)),
      apiConfig_(dependencies.apiConfig ? *dependencies.apiConfig : APIConfig::current()),
      callbackScheme_(dependencies.callbackScheme.isEmpty() ? GitHubConfig::callbackScheme()
                                                            : dependencies.callbackScheme),
      clock_(dependencies.clock ? *dependencies.clock : Clock::steady()),
      keychainRetryInterval_(dependencies.keychainRetryInterval) {
    if (!openURL_) openURL_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // Must exist before the services are made, since both take it. Because they share it, one
    // setToken() or reset() reaches whichever provider is connected.
    tokenProvider_ = std::make_shared<GitHubTokenProvider>();
    apiService_ = makeService(dependencies.gitHubAPIBase, gitHubAPIBaseURL, tokenProvider_);
    gitlabApiService_ = makeService(dependencies.gitLabAPIBase, gitLabAPIBaseURL, tokenProvider_);
    // Known before the keyring answers, so the restored token goes to the right host. The field is
    // assigned directly because nobody can be connected to a signal yet; an unrecognised stored
    // name counts as GitHub.
    if (auto stored = defaults_.string(QString::fromLatin1(connectedProviderKey))) {
        connectedProvider_ = fromRawValue<GitAuthProvider>(*stored).value_or(GitAuthProvider::github);
    }
    // The keyring can take a minute to answer (or wait for the user to unlock
    // it): the window opens meanwhile. restoreSession() catches its failures.
    // Asked from the event loop: a quick answer would otherwise be announced
    // inside this constructor, before anyone could connect to hear it. A
    // sign-in or sign-out before then decides.
    QMetaObject::invokeMethod(
        this, [this, generation = accountGeneration_] { startDetached(restoreSession(generation), logUnexpectedFailure); },
        Qt::QueuedConnection);
}

// Tells two outcomes apart: an exception means the keyring gave no answer and leads to a retry,
// while an empty token is an answer and ends the restore signed out. currentUser_ stays unset
// here; only fetchCurrentUser() fills it.
QCoro::Task<void> GitHubAuthManager::restoreSession(std::uint64_t generation) {
    LifetimeGuard guard(this);
    std::optional<QString> token;
    bool answered = true;
    try {
        auto load = runBlocking([] { return KeychainService::loadToken(); });
        token = co_await std::move(load);
    } catch (...) {
        answered = false;
    }
    if (!guard) co_return;
    if (!answered) {
        setKeychainStatus(KeychainStatus::unavailable);
        // The retry carries the original generation. After a sign-in during the wait the asking
        // goes on until the keyring answers, but that answer then only updates the status and its
        // token is dropped.
        clock_.singleShot(keychainRetryInterval_, this,
                          [this, generation] { startDetached(restoreSession(generation), logUnexpectedFailure); });
        co_return;
    }
    setKeychainStatus(KeychainStatus::available);
    // A sign-in or sign-out while the keyring was slow decides.
    if (generation != accountGeneration_ || !token) co_return;
    // The token goes in first, so a slot that reacts to the authentication signal with a request
    // already finds it.
    tokenProvider_->setToken(token->toStdString());
    setIsAuthenticated(true);
}

GitHubAuthManager::~GitHubAuthManager() = default;

void GitHubAuthManager::setSupabaseTokenProvider(std::shared_ptr<SupabaseTokenProvider> provider) {
    if (assignIfChanged(supabaseTokenProvider_, std::move(provider))) emit supabaseTokenProviderChanged();
}

// As in the other setters, the field is stored before the signal goes out, so a slot that reads
// the getter sees the new value, and an unchanged value is not announced.
void GitHubAuthManager::setIsAuthenticated(bool value) {
    if (assignIfChanged(isAuthenticated_, value)) emit isAuthenticatedChanged();
}

void GitHubAuthManager::setCurrentUser(std::optional<GitHubUser> value) {
    if (assignIfChanged(currentUser_, std::move(value))) emit currentUserChanged();
}

void GitHubAuthManager::setIsLoading(bool value) {
    if (assignIfChanged(isLoading_, value)) emit isLoadingChanged();
}

void GitHubAuthManager::setConnectedProvider(GitAuthProvider value) {
    if (assignIfChanged(connectedProvider_, value)) emit connectedProviderChanged();
}

void GitHubAuthManager::setKeychainStatus(KeychainStatus value) {
    if (assignIfChanged(keychainStatus_, value)) emit keychainStatusChanged(value);
}

// A second call replaces the pending sign-in, so a callback from the first browser page no longer
// matches. Without a backend it throws before that, leaving an earlier pending sign-in as it was.
void GitHubAuthManager::startOAuthFlow(GitAuthProvider provider) {
    const QString state = OAuthState::generate();
    QUrl redirect(callbackScheme_ + QStringLiteral("://callback"));
    redirect.setQuery(QStringLiteral("state=") + state);
    const std::optional<QUrl> authorizeURL = apiConfig_.authorizeURL(provider, redirect);
    if (!authorizeURL) throw AccountBackendError::notConfigured();
    // Recorded before the address is opened, so that a callback finds it however soon it arrives.
    pendingSignIn_ = PendingSignIn{provider, state};
    openURL_(*authorizeURL);
}

QCoro::Task<bool> GitHubAuthManager::handleCallback(QUrl url) {
    // QUrl reports schemes in lower case, so callbackScheme_ has to be lower case for a callback
    // to match.
    if (url.scheme() != callbackScheme_) co_return false;
    if (!pendingSignIn_) co_return false;
    const QString state = QUrlQuery(url.query(QUrl::FullyEncoded)).queryItemValue(QStringLiteral("state"),
                                                                                  QUrl::FullyDecoded);
    // The refusals up to here, and those for a missing fragment or access token, keep
    // pendingSignIn_. A stray URL therefore cannot cancel a sign-in that is still open in the
    // browser.
    if (!OAuthState::matches(pendingSignIn_->state, state)) co_return false;
    if (!url.hasFragment()) co_return false;

    // Split before decoding, so an escaped "&" or "=" stays inside its value.
    const QUrlQuery items(url.fragment(QUrl::FullyEncoded));
    if (auto error = firstValue(items, QStringLiteral("error")); error && !error->isEmpty()) {
        // A rejection uses up the state as a success does, so another attempt has to begin with
        // startOAuthFlow().
        pendingSignIn_.reset();
        QString message = firstValue(items, QStringLiteral("error_description")).value_or(QString());
        if (message.isEmpty()) message = *error;
        // Form encoding writes spaces as "+", so "User+denied" is shown as "User denied". Only the
        // message is treated this way; in a token "+" is a real character.
        message.replace(QLatin1Char('+'), QLatin1Char(' '));
        throw OAuthCallbackError::providerRejected(message);
    }
    const std::optional<QString> accessToken = firstValue(items, QStringLiteral("access_token"));
    if (!accessToken || accessToken->isEmpty()) co_return false;

    // Copied out before the reset destroys it. The reset comes before the first co_await, so the
    // same URL delivered again while this call is suspended finds nothing pending.
    const GitAuthProvider provider = pendingSignIn_->provider;
    pendingSignIn_.reset();
    const std::optional<QString> providerToken = firstValue(items, QStringLiteral("provider_token"));
    const std::optional<QString> refreshToken = firstValue(items, QStringLiteral("refresh_token"));
    const std::optional<double> expiresIn = lifetime(firstValue(items, QStringLiteral("expires_in")));

    LifetimeGuard guard(this);
    // The setter holds its own copy of the guard, because the scope may end after the manager has
    // been destroyed during a suspension.
    LoadingScope loading([guard, this](bool value) {
        if (guard) setIsLoading(value);
    });
    // Raised before the first suspension, so a restoreSession() or fetchCurrentUser() still in
    // flight drops its result instead of overwriting the new account.
    ++accountGeneration_;

    // Signing in over another account: take back the credential git holds for
    // it first, or its token would stay in git's store with nothing naming it.
    const std::optional<QString> previousUser = defaults_.string(QString::fromLatin1(credentialUsernameKey));
    if (previousUser && !previousUser->isEmpty() && credentialStore_) {
        auto store = credentialStore_;
        // connectedProvider_ still names the previous account's provider here. Going from GitLab
        // to GitHub, the erase must address GitLab's host, so it has to come before
        // setConnectedProvider().
        const QString previousHost = host(connectedProvider_);
        const QString account = *previousUser;
        auto erase = runBlocking([store, previousHost, account] {
            store->eraseCredential(previousHost.toStdString(), account.toStdString());
        });
        try {
            co_await std::move(erase);
        } catch (...) {
            // As at sign-out: git's store is a convenience.
        }
        if (!guard) co_return false;
        // Forgotten even when the erase failed. fetchCurrentUser() writes the new name once git
        // has taken the new credential.
        defaults_.remove(QString::fromLatin1(credentialUsernameKey));
    }

    if (providerToken) {
        // Saved before it is used: if the keyring refuses, the exception leaves here, before the
        // provider, the session or the authenticated flag change.
        const QString token = *providerToken;
        // Calls are made outside co_await expressions: GCC 12 mishandles a
        // lambda temporary inside one (its captures are destroyed twice).
        auto save = runBlocking([token] { KeychainService::saveToken(token); });
        co_await std::move(save);
        if (!guard) co_return false;
        tokenProvider_->setToken(token.toStdString());
    }
    if (supabaseTokenProvider_) supabaseTokenProvider_->setSession(*accessToken, refreshToken, expiresIn);
    // The provider and the flag must be set before fetchCurrentUser(), which picks its service by
    // the one and returns at once without the other.
    setConnectedProvider(provider);
    defaults_.setString(QString::fromLatin1(connectedProviderKey), rawValue(provider));
    setIsAuthenticated(true);
    // An error here reaches the caller instead of true, yet the sign-in stands, except after a
    // 401, which has already signed out.
    co_await fetchCurrentUser();
    co_return true;
}

QCoro::Task<void> GitHubAuthManager::fetchCurrentUser() {
    if (!isAuthenticated_) co_return;
    const GitAuthProvider provider = connectedProvider_;
    // Taken before the request, to be compared once the answer is in.
    const std::uint64_t generation = accountGeneration_;
    LifetimeGuard guard(this);

    std::optional<GitHubUser> user;
    std::exception_ptr failure;
    try {
        if (provider == GitAuthProvider::gitlab) {
            auto service = gitlabApiService_;
            auto call = runBlocking([service] {
                return std::optional<GitHubUser>(
                    service->request<GitLabUser>(GitLabAPIRequest::currentUser()).asGitHubUser());
            });
            user = co_await std::move(call);
        } else {
            auto service = apiService_;
            auto call = runBlocking([service] {
                const auto answer = service->request<nlohmann::json>(GitHubAPIRequest::currentUser());
                // A JSON null is no user rather than an error: currentUser_ is cleared and nothing
                // is handed to git.
                if (answer.is_null()) return std::optional<GitHubUser>();
                try {
                    return std::optional<GitHubUser>(answer.get<GitHubUser>());
                } catch (...) {
                    // Wrapped so that callers meet a NetworkError for a malformed answer, as for a
                    // failed request.
                    throw wirehaul::NetworkError::decodingError(std::current_exception());
                }
            });
            user = co_await std::move(call);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Tested before the failure is looked at; otherwise a late 401 for a former account would sign
    // out the current one.
    if (!guard || generation != accountGeneration_) co_return;
    if (failure) {
        if (isUnauthorized(failure)) {
            signOut();
            // Uses the local copy, since signOut() has just set connectedProvider_ back to GitHub.
            throw OAuthCallbackError::tokenRevoked(provider);
        }
        std::rethrow_exception(failure);
    }

    setCurrentUser(user);
    if (!user) co_return;
    const std::optional<QString> token = tokenProvider_->cachedToken();
    if (!token || !credentialStore_) co_return;

    auto store = credentialStore_;
    const QString hostName = host(connectedProvider_);
    const QString username = user->login;
    const QString password = *token;
    try {
        auto call = runBlocking([store, hostName, username, password] {
            store->storeCredential(hostName.toStdString(), username.toStdString(), password.toStdString());
        });
        co_await std::move(call);
        if (guard && generation == accountGeneration_) {
            // Written only after git accepted the credential and while the account is unchanged,
            // so the stored name refers to a credential that sign-out can take back.
            defaults_.setString(QString::fromLatin1(credentialUsernameKey), user->login);
        }
    } catch (...) {
        // Handing the token to git is a convenience; the sign-in stands without it.
    }
}

void GitHubAuthManager::signOut() {
    // Host and account are read first, because the steps below remove the stored name, clear
    // currentUser_ and reset the provider they come from.
    const QString hostName = host(connectedProvider_);
    std::optional<QString> username = defaults_.string(QString::fromLatin1(credentialUsernameKey));
    if (!username && currentUser_) username = currentUser_->login;

    KeychainService::removeLater(KeychainService::tokenAccount);
    KeychainService::removeLater(KeychainService::supabaseTokenAccount);
    KeychainService::removeLater(KeychainService::supabaseRefreshTokenAccount);
    // Tokens and stored names go before any signal is emitted, so a slot run by the setters below
    // finds nothing of the old account in the token provider.
    tokenProvider_->reset();
    if (supabaseTokenProvider_) supabaseTokenProvider_->reset();
    defaults_.remove(QString::fromLatin1(connectedProviderKey));
    defaults_.remove(QString::fromLatin1(credentialUsernameKey));
    pendingSignIn_.reset();
    ++accountGeneration_;

    setConnectedProvider(GitAuthProvider::github);
    setIsAuthenticated(false);
    setCurrentUser(std::nullopt);

    // Without the account's name git would forget every credential of the
    // host, so nothing is erased when it is unknown.
    if (!credentialStore_ || !username || username->isEmpty()) return;
    auto store = credentialStore_;
    const QString account = *username;
    // The lambda owns copies of all it needs, so the erase can finish after this function has
    // returned or the manager is gone.
    startDetached(runBlocking([store, hostName, account] {
                      store->eraseCredential(hostName.toStdString(), account.toStdString());
                  }),
                  logUnexpectedFailure);
}

// The arguments are taken by value because the coroutine outlives the caller's expression. No
// member is touched after the suspension, so no guard is needed; request errors pass to the
// caller.
QCoro::Task<CreateRepoResponse> GitHubAuthManager::createRepo(QString name, bool isPrivate) {
    if (connectedProvider_ == GitAuthProvider::gitlab) {
        auto service = gitlabApiService_;
        auto call = runBlocking([service, name, isPrivate] {
            return service->request<GitLabCreateProjectResponse>(GitLabAPIRequest::createProject(name, isPrivate))
                .asCreateRepoResponse();
        });
        co_return co_await std::move(call);
    }
    auto service = apiService_;
    auto call = runBlocking([service, name, isPrivate] {
        return service->request<CreateRepoResponse>(GitHubAPIRequest::createRepo(name, isPrivate));
    });
    co_return co_await std::move(call);
}

}  // namespace nemora
