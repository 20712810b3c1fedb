#include "Core/Services/Hosting/GitHubAuthManager.h"

#include "Core/Services/Authentication/AccountBackendError.h"
#include "Core/Services/Authentication/KeychainError.h"
#include "Core/Services/Authentication/KeychainService.h"
#include "Core/Services/Authentication/SupabaseTokenProvider.h"
#include "Core/Services/Hosting/GitHubTokenProvider.h"
#include "Core/Services/Hosting/OAuthCallbackError.h"
#include "Core/Services/UserDefaults.h"
#include <kelvane/Protocols/CredentialWritable.h>
#include "Support/FakeSecretStore.h"
#include "Support/KeychainAnswer.h"
#include "Support/ManualClock.h"
#include "Support/StubServer.h"
#include "Support/TaskWait.h"

#include <wirehaul/Service/NetworkError.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

namespace git_hub_auth_manager_tests {

using namespace nemora;
using nemora::testing::FakeSecretStore;
using nemora::testing::StubServer;
using nemora::testing::ManualClock;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

const QDateTime start = QDateTime::fromString("2026-03-01T10:00:00.000Z", Qt::ISODateWithMs);

struct CredentialCall {
    std::string kind;
    std::string host;
    std::string username;
    std::string password;
    bool operator==(const CredentialCall&) const = default;
};

class RecordingCredentialStore final : public kelvane::CredentialWritable {
public:
    void storeCredential(const std::string& host, const std::string& username, const std::string& password) override {
        std::lock_guard lock(mutex_);
        calls_.push_back({"store", host, username, password});
    }
    void eraseCredential(const std::string& host, const std::string& username) override {
        std::lock_guard lock(mutex_);
        calls_.push_back({"erase", host, username, ""});
    }
    std::vector<CredentialCall> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::vector<CredentialCall> calls_;
};

class GitHubAuthManagerTest : public ::testing::Test {
protected:
    QTemporaryDir scratch;
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    std::shared_ptr<RecordingCredentialStore> credentials = std::make_shared<RecordingCredentialStore>();
    StubServer providers;
    std::vector<QUrl> opened;

    std::atomic<int> userStatus{200};
    std::atomic<bool> holdUsers{false};
    std::string gitHubUser = R"({"login":"octo","name":"Octo Cat","created_at":"2020-01-02T03:04:05Z"})";
    std::string gitLabUser = R"({"username":"tanuki","name":"Tanuki"})";

    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        defaults = std::make_unique<UserDefaults>(scratch.filePath("defaults.json"));
        KeychainService::setSecretStore(secrets);
        auto answer = [this](const std::string& body) {
            return [this, body](const httplib::Request& request, httplib::Response& response) {
                providers.record(request);
                if (holdUsers) providers.holdUntilReleased();
                response.status = userStatus;
                response.set_content(body, "application/json");
            };
        };
        providers.server.Get("/gh/user", [this, answer](const httplib::Request& q, httplib::Response& r) {
            answer(gitHubUser)(q, r);
        });
        providers.server.Get("/gl/api/v4/user", [this, answer](const httplib::Request& q, httplib::Response& r) {
            answer(gitLabUser)(q, r);
        });
        providers.server.Post("/gh/user/repos", [this](const httplib::Request& request, httplib::Response& response) {
            providers.record(request);
            response.status = 201;
            response.set_content(R"({"clone_url":"https://github.com/octo/new.git","id":1})", "application/json");
        });
        providers.server.Post("/gl/api/v4/projects", [this](const httplib::Request& request, httplib::Response& response) {
            providers.record(request);
            response.status = 201;
            response.set_content(R"({"http_url_to_repo":"https://gitlab.com/tanuki/new.git"})", "application/json");
        });
        providers.start();
    }
    void TearDown() override { KeychainService::setSecretStore(nullptr); }

    // Waits for the start-up keychain lookup unless told not to.
    std::unique_ptr<GitHubAuthManager> makeManager(bool configured = true, bool waitForKeychain = true) {
        GitHubAuthManager::Dependencies dependencies;
        dependencies.credentialStore = credentials;
        dependencies.defaults = defaults.get();
        dependencies.gitHubAPIBase = wirehaul::URL::parse(providers.url("/gh"));
        dependencies.gitLabAPIBase = wirehaul::URL::parse(providers.url("/gl/api/v4"));
        dependencies.openURL = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        dependencies.apiConfig = APIConfig{configured ? "https://accounts.example.test" : "", "sb_publishable_key", {}};
        dependencies.callbackScheme = "nemora";
        dependencies.keychainRetryInterval = std::chrono::seconds(10);
        dependencies.clock = &clock;
        auto manager = std::make_unique<GitHubAuthManager>(std::move(dependencies));
        if (waitForKeychain) {
            EXPECT_TRUE(nemora::testing::waitForKeychainAnswer(*manager));
        }
        session = std::make_shared<SupabaseTokenProvider>(nullptr, *defaults, [] { return start; });
        manager->setSupabaseTokenProvider(session);
        return manager;
    }

    // Starts a sign-in and returns the callback address it expects back.
    QUrl startSignIn(GitHubAuthManager& manager, GitAuthProvider provider) {
        manager.startOAuthFlow(provider);
        const QUrlQuery items(opened.back().query(QUrl::FullyEncoded));
        return QUrl(items.queryItemValue("redirect_to", QUrl::FullyDecoded));
    }

    static QUrl withFragment(QUrl url, const QString& fragment) {
        url.setFragment(fragment, QUrl::TolerantMode);
        return url;
    }

    std::shared_ptr<SupabaseTokenProvider> session;
    ManualClock clock;
};

TEST_F(GitHubAuthManagerTest, StartOpensTheAuthorizeAddressWithAFreshState) {
    auto manager = makeManager();
    const QUrl first = startSignIn(*manager, GitAuthProvider::gitlab);
    const QUrl second = startSignIn(*manager, GitAuthProvider::gitlab);

    const QUrl& url = opened.back();
    EXPECT_EQ(url.toString(QUrl::RemoveQuery), "https://accounts.example.test/auth/v1/authorize");
    const auto items = QUrlQuery(url.query(QUrl::FullyEncoded)).queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], (std::pair<QString, QString>("provider", "gitlab")));
    EXPECT_EQ(items[1].first, "redirect_to");
    EXPECT_EQ(items[2], (std::pair<QString, QString>("scopes", "read_user api")));
    EXPECT_EQ(second.scheme(), "nemora");
    EXPECT_EQ(second.host(), "callback");
    EXPECT_EQ(QUrlQuery(second).queryItemValue("state").size(), 43);
    EXPECT_NE(first, second);
}

TEST_F(GitHubAuthManagerTest, StartWithoutABackendFailsAndLeavesNoPendingSignIn) {
    auto manager = makeManager(false);
    EXPECT_THROW(manager->startOAuthFlow(GitAuthProvider::github), AccountBackendError);
    EXPECT_TRUE(opened.empty());
}

TEST_F(GitHubAuthManagerTest, CallbackCompletesTheSignIn) {
    auto manager = makeManager();
    std::vector<bool> loading;
    QObject::connect(manager.get(), &GitHubAuthManager::isLoadingChanged, [&] { loading.push_back(manager->isLoading()); });
    const QUrl callback = startSignIn(*manager, GitAuthProvider::github);

    waitForTask(manager->handleCallback(
        withFragment(callback, "access_token=access&refresh_token=refresh&expires_in=3600&provider_token=gho_secret&token_type=bearer")));

    EXPECT_EQ(secrets->item("github.token"), QByteArray("gho_secret"));
    EXPECT_EQ(manager->tokenProvider()->cachedToken(), QString("gho_secret"));
    EXPECT_EQ(session->cachedToken(), QString("access"));
    EXPECT_EQ(secrets->item("supabase.refresh_token"), QByteArray("refresh"));
    EXPECT_EQ(defaults->string(SupabaseTokenProvider::expiresAtKey),
              start.addSecs(3600).toUTC().toString(Qt::ISODateWithMs));
    EXPECT_EQ(defaults->string(GitHubAuthManager::connectedProviderKey), QString("github"));
    EXPECT_TRUE(manager->isAuthenticated());
    ASSERT_TRUE(manager->currentUser().has_value());
    EXPECT_EQ(manager->currentUser()->login, "octo");
    EXPECT_EQ(loading, (std::vector<bool>{true, false}));

    ASSERT_EQ(providers.requestCount(), 1u);
    EXPECT_EQ(providers.requests()[0].get_header_value("Authorization"), "Bearer gho_secret");
    EXPECT_EQ(credentials->calls(), (std::vector<CredentialCall>{{"store", "github.com", "octo", "gho_secret"}}));
    EXPECT_EQ(defaults->string(GitHubAuthManager::credentialUsernameKey), QString("octo"));
}

TEST_F(GitHubAuthManagerTest, CallbacksThatDoNotAnswerThePendingSignInAreIgnored) {
    const QString tokens = "access_token=forged&refresh_token=forged&provider_token=attacker";
    auto manager = makeManager();

    // No sign-in started.
    EXPECT_FALSE(waitForTask(manager->handleCallback(withFragment(QUrl("nemora://callback"), tokens))));
    EXPECT_FALSE(waitForTask(manager->handleCallback(withFragment(QUrl("nemora://callback?state=guess"), tokens))));

    const QUrl callback = startSignIn(*manager, GitAuthProvider::github);
    const QString state = QUrlQuery(callback).queryItemValue("state");
    QString tampered = state;
    tampered[0] = tampered[0] == 'A' ? 'B' : 'A';
    for (const QUrl& forged : {withFragment(QUrl("nemora://callback"), tokens),
                               withFragment(QUrl("nemora://callback?state=" + tampered), tokens),
                               withFragment(QUrl("nemora://callback?state=" + state.left(20)), tokens),
                               withFragment(QUrl("nemora://callback"), tokens + "&state=" + state),
                               withFragment(QUrl("other://callback?state=" + state), tokens)}) {
        SCOPED_TRACE(forged.toString().toStdString());
        EXPECT_FALSE(waitForTask(manager->handleCallback(forged)));
        EXPECT_FALSE(manager->isAuthenticated());
    }
    // The right state without a fragment carries no tokens.
    EXPECT_FALSE(waitForTask(manager->handleCallback(callback)));
    EXPECT_EQ(secrets->writes, 0);
    EXPECT_EQ(session->cachedToken(), std::nullopt);
    EXPECT_FALSE(defaults->contains(GitHubAuthManager::connectedProviderKey));
    EXPECT_TRUE(credentials->calls().empty());

    // The real answer still works once, and only once.
    const QUrl answer = withFragment(callback, "access_token=access&provider_token=gho_real");
    EXPECT_TRUE(waitForTask(manager->handleCallback(answer)));
    EXPECT_TRUE(manager->isAuthenticated());
    manager->signOut();
    EXPECT_FALSE(waitForTask(manager->handleCallback(answer)));
    EXPECT_FALSE(manager->isAuthenticated());
    KeychainService::waitForPendingWrites();
    EXPECT_EQ(secrets->item("github.token"), std::nullopt);
}

TEST_F(GitHubAuthManagerTest, OnlyTheSignInStartedLastCanComplete) {
    auto manager = makeManager();
    const QUrl abandoned = startSignIn(*manager, GitAuthProvider::github);
    const QUrl latest = startSignIn(*manager, GitAuthProvider::gitlab);

    waitForTask(manager->handleCallback(withFragment(abandoned, "access_token=a&provider_token=gho")));
    EXPECT_FALSE(manager->isAuthenticated());

    waitForTask(manager->handleCallback(withFragment(latest, "access_token=a&provider_token=glpat")));
    EXPECT_TRUE(manager->isAuthenticated());
    EXPECT_EQ(manager->connectedProvider(), GitAuthProvider::gitlab);
    EXPECT_EQ(defaults->string(GitHubAuthManager::connectedProviderKey), QString("gitlab"));
    EXPECT_EQ(manager->currentUser()->login, "tanuki");
}

TEST_F(GitHubAuthManagerTest, ErrorCallbackThrowsTheBackendsText) {
    struct Case {
        const char* fragment;
        const char* message;
    };
    auto manager = makeManager();
    for (const Case& c : {Case{"error=access_denied&error_description=The+user+denied+access", "The user denied access"},
                          Case{"error=server+error", "server error"},
                          Case{"error=x&error_description=50%25+off%26more", "50% off&more"}}) {
        SCOPED_TRACE(c.fragment);
        const QUrl callback = startSignIn(*manager, GitAuthProvider::github);
        try {
            waitForTask(manager->handleCallback(withFragment(callback, c.fragment)));
            ADD_FAILURE() << "expected providerRejected";
        } catch (const OAuthCallbackError& error) {
            EXPECT_EQ(error.kind(), OAuthCallbackError::Case::providerRejected);
            EXPECT_EQ(error.errorDescription(), QString(c.message));
        }
        // The failed sign-in is over: its own answer completes nothing.
        EXPECT_FALSE(waitForTask(manager->handleCallback(withFragment(callback, "access_token=a&provider_token=gho"))));
    }
    EXPECT_FALSE(manager->isAuthenticated());
    EXPECT_EQ(secrets->writes, 0);
}

TEST_F(GitHubAuthManagerTest, CallbackWithoutAccessTokenChangesNothingAndKeepsTheSignInPending) {
    auto manager = makeManager();
    const QUrl callback = startSignIn(*manager, GitAuthProvider::github);
    waitForTask(manager->handleCallback(callback));
    waitForTask(manager->handleCallback(withFragment(callback, "provider_token=p&refresh_token=r")));
    waitForTask(manager->handleCallback(withFragment(callback, "access_token=&provider_token=p")));
    EXPECT_FALSE(manager->isAuthenticated());
    EXPECT_EQ(secrets->writes, 0);
    EXPECT_TRUE(waitForTask(manager->handleCallback(withFragment(callback, "access_token=a&provider_token=p"))));
}

TEST_F(GitHubAuthManagerTest, CallbackWithoutProviderTokenStillSignsIn) {
    auto manager = makeManager();
    const QUrl callback = startSignIn(*manager, GitAuthProvider::github);
    waitForTask(manager->handleCallback(withFragment(callback, "access_token=access&expires_in=soon")));

    EXPECT_TRUE(manager->isAuthenticated());
    EXPECT_EQ(session->cachedToken(), QString("access"));
    EXPECT_FALSE(defaults->contains(SupabaseTokenProvider::expiresAtKey));
    EXPECT_EQ(secrets->item("github.token"), std::nullopt);
    ASSERT_EQ(providers.requestCount(), 1u);
    EXPECT_FALSE(providers.requests()[0].has_header("Authorization"));
    EXPECT_TRUE(credentials->calls().empty());
}

TEST_F(GitHubAuthManagerTest, StartUpReadsTheKeychainAndTheConnectedProvider) {
    defaults->setString(GitHubAuthManager::connectedProviderKey, "bitbucket");
    EXPECT_EQ(makeManager()->connectedProvider(), GitAuthProvider::github);
    EXPECT_FALSE(makeManager()->isAuthenticated());

    defaults->setString(GitHubAuthManager::connectedProviderKey, "gitlab");
    secrets->plant("github.token", "glpat-stored");
    KeychainService::setSecretStore(secrets);
    auto manager = makeManager();
    EXPECT_EQ(manager->connectedProvider(), GitAuthProvider::gitlab);
    EXPECT_TRUE(manager->isAuthenticated());
    EXPECT_EQ(manager->tokenProvider()->cachedToken(), QString("glpat-stored"));
}

TEST_F(GitHubAuthManagerTest, AKeyringThatFailsOrHangsAtStartUpSignsInOnceItAnswers) {
    using Status = GitHubAuthManager::KeychainStatus;
    secrets->plant("github.token", "gho-stored");
    QThread* const gui = QThread::currentThread();
    std::mutex mutex;
    std::condition_variable released;
    bool isReleased = false;
    std::atomic<int> attempts{0};
    std::atomic<bool> readOnGUIThread{false};
    secrets->onRead = [&]() -> std::int32_t {
        if (QThread::currentThread() == gui) readOnGUIThread = true;
        switch (++attempts) {
        case 1: {
            // Hangs until the test lets go, then times out as the real store does.
            std::unique_lock lock(mutex);
            released.wait_for(lock, std::chrono::seconds(5), [&] { return isReleased; });
            return SecretStore::statusFailure;
        }
        case 2: return SecretStore::statusNotAvailable;
        default: return SecretStore::statusSuccess;
        }
    };

    auto manager = makeManager(true, false);
    std::vector<Status> statuses;
    QObject::connect(manager.get(), &GitHubAuthManager::keychainStatusChanged,
                     [&](Status status) { statuses.push_back(status); });
    // The window is up while the keyring hangs.
    EXPECT_EQ(statuses, std::vector<Status>{});
    EXPECT_FALSE(manager->isAuthenticated());
    {
        std::lock_guard lock(mutex);
        isReleased = true;
    }
    released.notify_all();

    // No answer is no sign-out: the keyring is asked again after the interval.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_TRUE(processEventsUntil([&] { return clock.pendingTimerCount() == 1; })) << attempt;
        EXPECT_EQ(statuses, std::vector<Status>{Status::unavailable});
        EXPECT_FALSE(manager->isAuthenticated());
        clock.advance(std::chrono::seconds(10));
    }

    ASSERT_TRUE(processEventsUntil([&] { return manager->isAuthenticated(); }));
    EXPECT_EQ(manager->tokenProvider()->cachedToken(), QString("gho-stored"));
    EXPECT_EQ(statuses, (std::vector<Status>{Status::unavailable, Status::available}));
    EXPECT_EQ(attempts.load(), 3);
    EXPECT_FALSE(readOnGUIThread.load());
}

TEST_F(GitHubAuthManagerTest, ASignOutWhileTheKeyringIsSlowIsNotUndoneByItsAnswer) {
    secrets->plant("github.token", "gho-stored");
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    secrets->onRead = [&]() -> std::int32_t {
        std::unique_lock lock(mutex);
        released.wait_for(lock, std::chrono::seconds(5), [&] { return go; });
        return SecretStore::statusSuccess;
    };
    auto manager = makeManager(true, false);
    QSignalSpy answered(manager.get(), &GitHubAuthManager::keychainStatusChanged);
    manager->signOut();
    {
        std::lock_guard lock(mutex);
        go = true;
    }
    released.notify_all();
    ASSERT_TRUE(processEventsUntil([&] { return answered.count() == 1; }));
    EXPECT_EQ(answered[0][0].value<GitHubAuthManager::KeychainStatus>(), GitHubAuthManager::KeychainStatus::available);
    EXPECT_FALSE(manager->isAuthenticated());
}

TEST_F(GitHubAuthManagerTest, SignOutDoesNotWaitForAKeyringThatHangsAndStillErasesEverything) {
    auto manager = makeManager();
    const QUrl callback = startSignIn(*manager, GitAuthProvider::github);
    waitForTask(manager->handleCallback(withFragment(callback, "access_token=access&refresh_token=r&provider_token=gho")));
    ASSERT_TRUE(manager->isAuthenticated());
    KeychainService::waitForPendingWrites();
    ASSERT_EQ(secrets->itemCount(), 3);

    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    secrets->onWrite = [answered] { answered.wait(); };
    manager->signOut();  // would never return if it waited for the keyring
    EXPECT_FALSE(manager->isAuthenticated());
    EXPECT_EQ(KeychainService::loadToken(), std::nullopt);

    answer.set_value();
    KeychainService::waitForPendingWrites();
    EXPECT_EQ(secrets->itemCount(), 0);
}

TEST_F(GitHubAuthManagerTest, SigningInToAnotherAccountFirstErasesTheGitCredentialOfTheFirst) {
    auto manager = makeManager();
    waitForTask(manager->handleCallback(
        withFragment(startSignIn(*manager, GitAuthProvider::github), "access_token=a1&provider_token=gho_first")));
    waitForTask(manager->handleCallback(
        withFragment(startSignIn(*manager, GitAuthProvider::gitlab), "access_token=a2&provider_token=glpat_second")));

    EXPECT_EQ(credentials->calls(), (std::vector<CredentialCall>{{"store", "github.com", "octo", "gho_first"},
                                                                 {"erase", "github.com", "octo", ""},
                                                                 {"store", "gitlab.com", "tanuki", "glpat_second"}}));
    EXPECT_EQ(defaults->string(GitHubAuthManager::credentialUsernameKey), QString("tanuki"));
}

TEST_F(GitHubAuthManagerTest, SignOutForgetsTheAccountAndErasesOnlyItsGitCredential) {
    auto manager = makeManager();
    const QUrl callback = startSignIn(*manager, GitAuthProvider::gitlab);
    waitForTask(manager->handleCallback(
        withFragment(callback, "access_token=access&refresh_token=refresh&expires_in=60&provider_token=glpat")));
    ASSERT_EQ(manager->currentUser()->login, "tanuki");
    EXPECT_EQ(manager->connectedProvider(), GitAuthProvider::gitlab);

    manager->signOut();
    ASSERT_TRUE(processEventsUntil([&] { return credentials->calls().size() == 2; }));
    EXPECT_EQ(credentials->calls()[0], (CredentialCall{"store", "gitlab.com", "tanuki", "glpat"}));
    EXPECT_EQ(credentials->calls()[1], (CredentialCall{"erase", "gitlab.com", "tanuki", ""}));

    EXPECT_FALSE(manager->isAuthenticated());
    EXPECT_EQ(manager->currentUser(), std::nullopt);
    EXPECT_EQ(manager->connectedProvider(), GitAuthProvider::github);
    EXPECT_EQ(secrets->itemCount(), 0);
    EXPECT_FALSE(manager->tokenProvider()->cachedToken().has_value());
    EXPECT_EQ(session->cachedToken(), std::nullopt);
    EXPECT_FALSE(defaults->contains(GitHubAuthManager::connectedProviderKey));
    EXPECT_FALSE(defaults->contains(GitHubAuthManager::credentialUsernameKey));
    EXPECT_FALSE(defaults->contains(SupabaseTokenProvider::expiresAtKey));
}

TEST_F(GitHubAuthManagerTest, SignOutAfterARestartErasesTheAccountHandedToGit) {
    defaults->setString(GitHubAuthManager::connectedProviderKey, "github");
    defaults->setString(GitHubAuthManager::credentialUsernameKey, "octo");
    secrets->plant("github.token", "gho");
    auto manager = makeManager();
    manager->signOut();
    ASSERT_TRUE(processEventsUntil([&] { return credentials->calls().size() == 1; }));
    EXPECT_EQ(credentials->calls()[0], (CredentialCall{"erase", "github.com", "octo", ""}));
}

TEST_F(GitHubAuthManagerTest, AUserAnswerAfterSignOutIsDropped) {
    auto manager = makeManager();
    const QUrl callback = startSignIn(*manager, GitAuthProvider::github);
    holdUsers = true;
    QCoro::Task<bool> signIn = manager->handleCallback(withFragment(callback, "access_token=a&provider_token=gho"));
    ASSERT_TRUE(processEventsUntil([&] { return providers.requestCount() == 1; }));
    manager->signOut();
    providers.release();
    waitForTask(std::move(signIn));

    EXPECT_FALSE(manager->isAuthenticated());
    EXPECT_EQ(manager->currentUser(), std::nullopt);
    EXPECT_TRUE(credentials->calls().empty());
    EXPECT_FALSE(defaults->contains(GitHubAuthManager::credentialUsernameKey));
}

TEST_F(GitHubAuthManagerTest, RevokedTokenSignsOutAndNamesTheProvider) {
    auto manager = makeManager();
    const QUrl callback = startSignIn(*manager, GitAuthProvider::gitlab);
    userStatus = 401;
    try {
        waitForTask(manager->handleCallback(withFragment(callback, "access_token=access&provider_token=glpat")));
        FAIL() << "expected tokenRevoked";
    } catch (const OAuthCallbackError& error) {
        EXPECT_EQ(error.kind(), OAuthCallbackError::Case::tokenRevoked);
        EXPECT_EQ(error.provider(), GitAuthProvider::gitlab);
        EXPECT_TRUE(error.errorDescription()->contains("GitLab"));
    }
    EXPECT_FALSE(manager->isAuthenticated());
    EXPECT_EQ(secrets->item("github.token"), std::nullopt);
    EXPECT_FALSE(manager->isLoading());
}

TEST_F(GitHubAuthManagerTest, OtherUserFailuresKeepTheSignIn) {
    auto manager = makeManager();
    const QUrl callback = startSignIn(*manager, GitAuthProvider::github);
    userStatus = 500;
    EXPECT_THROW(waitForTask(manager->handleCallback(withFragment(callback, "access_token=a&provider_token=gho"))),
                 wirehaul::NetworkError);
    EXPECT_TRUE(manager->isAuthenticated());
    EXPECT_EQ(manager->currentUser(), std::nullopt);

    userStatus = 200;
    gitHubUser = "null";
    waitForTask(manager->fetchCurrentUser());
    EXPECT_EQ(manager->currentUser(), std::nullopt);
    EXPECT_TRUE(credentials->calls().empty());
}

TEST_F(GitHubAuthManagerTest, KeychainFailureEndsTheCallbackBeforeAnyStateChanges) {
    auto manager = makeManager();
    const QUrl callback = startSignIn(*manager, GitAuthProvider::gitlab);
    secrets->writeStatus = SecretStore::statusAuthFailed;
    EXPECT_THROW(waitForTask(manager->handleCallback(withFragment(callback, "access_token=a&provider_token=glpat"))),
                 KeychainError);
    EXPECT_FALSE(manager->isAuthenticated());
    EXPECT_FALSE(manager->isLoading());
    EXPECT_EQ(manager->connectedProvider(), GitAuthProvider::github);
    EXPECT_EQ(session->cachedToken(), std::nullopt);
    EXPECT_EQ(providers.requestCount(), 0u);
}

TEST_F(GitHubAuthManagerTest, CreatesRepositoriesOnTheConnectedProvider) {
    secrets->plant("github.token", "token");
    auto manager = makeManager();
    EXPECT_EQ(waitForTask(manager->createRepo("new", true)).cloneURL, "https://github.com/octo/new.git");

    defaults->setString(GitHubAuthManager::connectedProviderKey, "gitlab");
    auto gitlab = makeManager();
    EXPECT_EQ(waitForTask(gitlab->createRepo("new", true)).cloneURL, "https://gitlab.com/tanuki/new.git");
    waitForTask(gitlab->createRepo("open", false));

    const auto requests = providers.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, "/gh/user/repos");
    EXPECT_EQ(nlohmann::json::parse(requests[0].body), nlohmann::json({{"name", "new"}, {"private", true}}));
    EXPECT_EQ(requests[0].get_header_value("Authorization"), "Bearer token");
    EXPECT_EQ(requests[1].path, "/gl/api/v4/projects");
    EXPECT_EQ(nlohmann::json::parse(requests[1].body), nlohmann::json({{"name", "new"}, {"visibility", "private"}}));
    EXPECT_EQ(nlohmann::json::parse(requests[2].body), nlohmann::json({{"name", "open"}, {"visibility", "public"}}));
}

}  // namespace

}  // namespace git_hub_auth_manager_tests
