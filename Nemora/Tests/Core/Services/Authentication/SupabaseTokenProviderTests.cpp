/*
 * Checks how SupabaseTokenProvider holds an access token, refreshes it shortly before expiry and
 * keeps the session for the next start. Tokens live in the keychain, here a fake store, and the
 * expiry in UserDefaults; a local stub server plays the token endpoint. Most tests sign in with a
 * chosen lifetime, move a fake clock, call ensureFresh, and then look at the requests sent and at
 * what is held in memory and in storage. Rejections must end the session, while other failures, a
 * silent keyring or a late answer must neither lose nor revive one.
 */
#include "Core/Services/Authentication/SupabaseTokenProvider.h"

#include "Core/Services/Authentication/APIConfig.h"
#include "Core/Services/Authentication/AccountBackendError.h"
#include "Core/Services/Authentication/KeychainError.h"
#include "Core/Services/Authentication/KeychainService.h"
#include "Core/Services/UserDefaults.h"
#include "Support/FakeSecretStore.h"
#include "Support/StubServer.h"
#include "Support/TaskWait.h"

#include <wirehaul/Protocols/TokenProvidableError.h>
#include <wirehaul/Service/NetworkError.h>

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace supabase_token_provider_tests {

using namespace nemora;
using nemora::testing::FakeSecretStore;
using nemora::testing::StubServer;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

// A fixed starting time makes expiries exact: a lifetime of 3600 seconds ends at 11:00:00.
const QDateTime start = QDateTime::fromString("2026-03-01T10:00:00.000Z", Qt::ISODateWithMs);

// A provider is not part of the fixture but made by each test, so one test can have several over
// the same storage, as after a restart.
class SupabaseTokenProviderTest : public ::testing::Test {
protected:
    QTemporaryDir scratch;
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    StubServer backend;
    // Providers read the clock through a callback that returns this field, so assigning to it
    // moves the time for those already made.
    QDateTime now = start;

    // What the token endpoint answers.
    std::atomic<int> status{200};
    std::string answer = R"({"access_token":"new-access","refresh_token":"new-refresh","expires_in":3600,"token_type":"bearer"})";
    std::atomic<bool> hold{false};

    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        defaults = std::make_unique<UserDefaults>(scratch.filePath("defaults.json"));
        KeychainService::setSecretStore(secrets);
        backend.server.Post("/auth/v1/token", [this](const httplib::Request& request, httplib::Response& response) {
            // Recorded before holding, so a test can see that the request has arrived while its
            // answer is still kept back.
            backend.record(request);
            if (hold) backend.holdUntilReleased();
            response.status = status;
            response.set_content(answer, "application/json");
        });
        backend.start();
    }
    void TearDown() override { KeychainService::setSecretStore(nullptr); }

    APIConfig config() const { return APIConfig{QString::fromStdString(backend.url()), "sb_publishable_TestKey", {}}; }

    // A provider as at start-up, over what the keychain and defaults hold now.
    std::shared_ptr<SupabaseTokenProvider> makeProvider(bool restore = true) {
        auto provider = std::make_shared<SupabaseTokenProvider>(SupabaseTokenProvider::makeAuthService(config()),
                                                                *defaults, [this] { return now; });
        // Restoring loads the stored session before the test goes on. Without it the first
        // ensureFresh has to do the reading.
        if (restore) waitForTask(provider->restoreSession());
        return provider;
    }

    // Signed in: tokens in the keychain, expiry `secondsLeft` from now.
    std::shared_ptr<SupabaseTokenProvider> signedIn(std::optional<int> secondsLeft) {
        auto provider = makeProvider();
        // The lifetime counts from the fake clock's current time, so tests must sign in before
        // they move it. Passing nullopt means that the answer named no lifetime.
        provider->setSession("old-access", QString("old-refresh"),
                             secondsLeft ? std::optional<double>(*secondsLeft) : std::nullopt);
        return provider;
    }

    // The expiry as kept for the next start.
    std::optional<QDateTime> storedExpiry() const {
        const auto text = defaults->string(SupabaseTokenProvider::expiresAtKey);
        if (!text) return std::nullopt;
        return QDateTime::fromString(*text, Qt::ISODateWithMs);
    }

    // The refresh token the provider's next refresh sends, the held access
    // token made due first (its refresh token kept); none when it asks nothing.
    std::optional<std::string> nextRefreshToken(SupabaseTokenProvider& provider) {
        const std::size_t before = backend.requestCount();
        // Passing no refresh token keeps the held one, and a lifetime of 0 makes the token due
        // now. Without an access token this step isn't needed, since ensureFresh then refreshes
        // anyway.
        if (const auto access = provider.cachedToken()) provider.setSession(*access, std::nullopt, 0);
        try {
            waitForTask(provider.ensureFresh());
        } catch (const wirehaul::TokenProvidableError&) {
        }
        if (backend.requestCount() == before) return std::nullopt;
        return nlohmann::json::parse(backend.requests().back().body).at("refresh_token").get<std::string>();
    }

    // The held token falls due 30 seconds before `expiry`, not sooner, and its
    // refresh sends `refreshToken`.
    void expectDueBefore(SupabaseTokenProvider& provider, const QDateTime& expiry, const std::string& refreshToken) {
        const std::size_t before = backend.requestCount();
        // With an expiry of 11:00:00 this is 10:59:29, one second too early for a refresh. The
        // second step, at 10:59:30, must send exactly one request.
        now = expiry.addSecs(-31);
        waitForTask(provider.ensureFresh());
        EXPECT_EQ(backend.requestCount(), before);
        now = expiry.addSecs(-30);
        waitForTask(provider.ensureFresh());
        ASSERT_EQ(backend.requestCount(), before + 1);
        EXPECT_EQ(nlohmann::json::parse(backend.requests().back().body), nlohmann::json({{"refresh_token", refreshToken}}));
        // Puts the clock back so that the caller's later lifetimes count from the start again.
        now = start;
    }

    // Looks in all three places a session is kept: memory, defaults and keychain. The fixed names
    // are those that signedIn() sets.
    void expectSessionKept(const SupabaseTokenProvider& provider) {
        EXPECT_EQ(provider.cachedToken(), QString("old-access"));
        EXPECT_TRUE(storedExpiry().has_value());
        EXPECT_EQ(secrets->item("supabase.token"), QByteArray("old-access"));
        EXPECT_EQ(secrets->item("supabase.refresh_token"), QByteArray("old-refresh"));
    }
};

TEST_F(SupabaseTokenProviderTest, RefreshSendsTheRefreshTokenAndKeepsTheNewSession) {
    // Only a refresh token is stored. Having no access token counts as due, so ensureFresh sends a
    // request although no expiry is known.
    secrets->plant("supabase.refresh_token", "stored-refresh");
    auto provider = makeProvider();
    EXPECT_EQ(provider->cachedToken(), std::nullopt);

    waitForTask(provider->ensureFresh());

    ASSERT_EQ(backend.requestCount(), 1u);
    const httplib::Request request = backend.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/auth/v1/token");
    // The grant type travels in the address query, while the JSON body holds the refresh token
    // alone.
    EXPECT_EQ(request.get_param_value("grant_type"), "refresh_token");
    EXPECT_EQ(request.get_header_value("apikey"), "sb_publishable_TestKey");
    EXPECT_EQ(request.get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(request.get_header_value("Accept"), "application/json");
    EXPECT_EQ(request.get_header_value("User-Agent"), "Wirehaul/0.10.1");
    // The refresh identifies the application by its apikey and must not carry a bearer token, as
    // there may be none or an expired one.
    EXPECT_FALSE(request.has_header("Authorization"));
    EXPECT_EQ(nlohmann::json::parse(request.body), nlohmann::json({{"refresh_token", "stored-refresh"}}));

    EXPECT_EQ(provider->cachedToken(), QString("new-access"));
    EXPECT_EQ(provider->token().optional(), std::optional<std::string>("new-access"));
    // The answer's expires_in of 3600 is added to the fake clock's 10:00:00, which gives 11:00:00.
    EXPECT_EQ(storedExpiry(), start.addSecs(3600));
    EXPECT_EQ(secrets->item("supabase.token"), QByteArray("new-access"));
    EXPECT_EQ(secrets->item("supabase.refresh_token"), QByteArray("new-refresh"));

    // The session survives a restart through the keychain and the defaults.
    auto restarted = makeProvider();
    EXPECT_EQ(restarted->cachedToken(), QString("new-access"));
    // The refresh token and the expiry must both have come back: the first shows in the request
    // body, the second in the moment it is sent.
    expectDueBefore(*restarted, start.addSecs(3600), "new-refresh");
}

TEST_F(SupabaseTokenProviderTest, RefreshesOnlyWithinThirtySecondsOfExpiry) {
    struct Case {
        int secondsLeft;
        bool refreshes;
    };
    // 30 seconds left is the first value that refreshes and 31 the last that does not. Zero and
    // negative values stand for tokens that have already expired.
    for (const Case& c : {Case{31, false}, Case{30, true}, Case{0, true}, Case{-600, true}, Case{3600, false}}) {
        SCOPED_TRACE(c.secondsLeft);
        // The server is shared by all cases, so each one compares the count with its own starting
        // point.
        const std::size_t before = backend.requestCount();
        auto provider = signedIn(3600);
        // The session always ends at start + 3600. For 30 seconds left the clock goes to start +
        // 3570, or 10:59:30.
        now = start.addSecs(3600 - c.secondsLeft);
        waitForTask(provider->ensureFresh());
        EXPECT_EQ(backend.requestCount() - before, c.refreshes ? 1u : 0u);
        EXPECT_EQ(provider->cachedToken(), QString(c.refreshes ? "new-access" : "old-access"));
        // The next case signs in again and needs the clock back at the start for its expiry to
        // fall at the same time.
        now = start;
    }
}

TEST_F(SupabaseTokenProviderTest, ConcurrentCallersShareOneRefresh) {
    auto provider = signedIn(10);
    // Holding the answer keeps the refresh open long enough for the other calls to overlap with
    // it.
    hold = true;
    QCoro::Task<void> first = provider->ensureFresh();
    QCoro::Task<void> second = provider->ensureFresh();
    ASSERT_TRUE(processEventsUntil([&] { return backend.requestCount() == 1; }));
    // The first two calls overlap before the request has arrived, this one while the server is
    // already holding it. Both ways of joining must lead to no second request.
    QCoro::Task<void> third = provider->ensureFresh();
    backend.release();

    // Each caller has its own task, and all three must finish once the shared refresh does.
    waitForTask(std::move(first));
    waitForTask(std::move(second));
    waitForTask(std::move(third));
    EXPECT_EQ(backend.requestCount(), 1u);
    EXPECT_EQ(provider->cachedToken(), QString("new-access"));
}

TEST_F(SupabaseTokenProviderTest, RejectedRefreshEndsTheSession) {
    for (int rejected : {400, 401, 403, 422}) {
        SCOPED_TRACE(rejected);
        // The previous round ended its session, so each status starts from a new one. Signing in
        // sends nothing and is not affected by the status left over from before.
        auto provider = signedIn(5);
        status = rejected;
        EXPECT_THROW(waitForTask(provider->ensureFresh()), wirehaul::TokenProvidableError);
        EXPECT_EQ(provider->cachedToken(), std::nullopt);
        // The synchronous token() has to fail as well, so that requests cannot go out with the
        // rejected token.
        EXPECT_FALSE(provider->token().succeeded());
        EXPECT_FALSE(defaults->contains(SupabaseTokenProvider::expiresAtKey));
        EXPECT_EQ(secrets->item("supabase.token"), std::nullopt);
        EXPECT_EQ(secrets->item("supabase.refresh_token"), std::nullopt);
        // With the memory and the keychain both emptied, another ensureFresh has nothing to send.
        EXPECT_EQ(nextRefreshToken(*provider), std::nullopt) << "the refresh token is forgotten too";
    }
}

TEST_F(SupabaseTokenProviderTest, OtherFailuresKeepTheSessionAndTheNextCallTriesAgain) {
    struct Case {
        int status;
        std::string body;
        wirehaul::NetworkError::Case expected;
    };
    const std::string good = answer;
    // The first two cases fail by status although the body is good. The third succeeds by status
    // but lacks the refresh token, so decoding fails; a session without one could not be renewed.
    for (const Case& c : {Case{500, good, wirehaul::NetworkError::Case::badServerResponse},
                          Case{404, good, wirehaul::NetworkError::Case::badServerResponse},
                          Case{200, R"({"access_token":"a","expires_in":60})", wirehaul::NetworkError::Case::decodingError}}) {
        SCOPED_TRACE(c.status);
        auto provider = signedIn(5);
        status = c.status;
        answer = c.body;
        try {
            waitForTask(provider->ensureFresh());
            ADD_FAILURE() << "expected a network error";
        } catch (const wirehaul::NetworkError& error) {
            EXPECT_EQ(error.kind(), c.expected);
        }
        // The token is due but perhaps not expired yet, so dropping it for a server fault would
        // sign the user out for nothing.
        expectSessionKept(*provider);

        status = 200;
        answer = good;
        // Counted after the failed attempt, so exactly one new request shows that the failure is
        // not remembered and the old refresh token is used again.
        const std::size_t before = backend.requestCount();
        waitForTask(provider->ensureFresh());
        ASSERT_EQ(backend.requestCount(), before + 1);
        EXPECT_EQ(nlohmann::json::parse(backend.requests().back().body), nlohmann::json({{"refresh_token", "old-refresh"}}));
        EXPECT_EQ(provider->cachedToken(), QString("new-access"));
    }
}

TEST_F(SupabaseTokenProviderTest, WithoutARefreshTokenNothingIsSentAndNothingCleared) {
    auto signedOut = makeProvider();
    // Nothing is stored at all, so the provider reports a missing token without contacting the
    // server.
    EXPECT_THROW(waitForTask(signedOut->ensureFresh()), wirehaul::TokenProvidableError);

    // A due access token without a refresh token stays as it is.
    auto provider = makeProvider();
    // Ten seconds is within the 30-second margin, so a refresh is wanted at once but cannot be
    // made.
    provider->setSession("access", std::nullopt, 10);
    EXPECT_THROW(waitForTask(provider->ensureFresh()), wirehaul::TokenProvidableError);
    // Unlike after a rejection, the access token stays: it may still work for its last seconds.
    EXPECT_EQ(provider->cachedToken(), QString("access"));
    EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(SupabaseTokenProviderTest, SessionWithoutLifetimeKeepsTheExpiryAndNeverRefreshesWithoutOne) {
    auto provider = signedIn(3600);
    // The new tokens replace the old ones, but without a lifetime the earlier expiry stays in
    // force. The check below proves both.
    provider->setSession("second-access", QString("second-refresh"), std::nullopt);
    EXPECT_EQ(storedExpiry(), start.addSecs(3600));
    expectDueBefore(*provider, start.addSecs(3600), "second-refresh");

    auto noExpiry = makeProvider();
    // Restoring brought back the session from above with its expiry. The reset clears that, so the
    // next setSession has no earlier expiry to keep.
    noExpiry->reset();
    noExpiry->setSession("access", QString("refresh"), std::nullopt);
    EXPECT_EQ(storedExpiry(), std::nullopt);
    const std::size_t before = backend.requestCount();
    // Even a year later nothing is sent: without a known expiry the provider does not guess that
    // the token is due.
    now = start.addYears(1);
    waitForTask(noExpiry->ensureFresh());
    EXPECT_EQ(backend.requestCount(), before);
}

TEST_F(SupabaseTokenProviderTest, SetTokenChangesTheBearerTokenInMemoryOnly) {
    auto provider = signedIn(3600);
    provider->setToken("replaced");
    EXPECT_EQ(provider->token().optional(), std::optional<std::string>("replaced"));
    // Keychain writes may still be queued, so an unwanted one could show up after the check if it
    // did not wait here.
    KeychainService::waitForPendingWrites();
    EXPECT_EQ(secrets->item("supabase.token"), QByteArray("old-access"));
    EXPECT_EQ(storedExpiry(), start.addSecs(3600));

    KeychainService::setSecretStore(secrets);  // a new process: fresh cache
    EXPECT_EQ(makeProvider()->cachedToken(), QString("old-access"));
}

TEST_F(SupabaseTokenProviderTest, AKeyringWithoutAnAnswerIsNoSignOutAndIsAskedAgain) {
    secrets->plant("supabase.token", "stored-access");
    secrets->plant("supabase.refresh_token", "stored-refresh");
    // Atomic because the callback stores its own thread here and that thread is expected not to be
    // the test's.
    std::atomic<QThread*> readThread{nullptr};
    secrets->onRead = [&readThread] {
        readThread = QThread::currentThread();
        return SecretStore::statusSuccess;
    };
    secrets->readStatus = SecretStore::statusFailure;
    // Not restored beforehand, so the first ensureFresh has to read the keyring itself and meets
    // the failure.
    auto provider = makeProvider(false);
    EXPECT_EQ(provider->cachedToken(), std::nullopt);

    try {
        waitForTask(provider->ensureFresh());
        ADD_FAILURE() << "no error while the keyring gives no answer";
    } catch (const KeychainError& error) {
        // The caller gets the keyring's own error, not the one for a missing token that would end
        // the session.
        EXPECT_EQ(error.kind(), KeychainError::Case::readFailed);
    }
    // The first check shows that a read took place, the second that it ran on another thread,
    // where a slow keyring cannot freeze the caller.
    EXPECT_NE(readThread.load(), nullptr);
    EXPECT_NE(readThread.load(), QThread::currentThread());
    EXPECT_EQ(backend.requestCount(), 0u);
    EXPECT_EQ(secrets->item("supabase.refresh_token"), QByteArray("stored-refresh"));

    secrets->readStatus = SecretStore::statusSuccess;
    // The failed read was not taken as an answer, so this call reads again. No expiry is stored,
    // so the loaded token is used as it is and no request is sent.
    waitForTask(provider->ensureFresh());
    EXPECT_EQ(provider->cachedToken(), QString("stored-access"));
    // The helper makes the loaded token due, which shows that the refresh token was read along
    // with it.
    EXPECT_EQ(nextRefreshToken(*provider), "stored-refresh");
}

TEST_F(SupabaseTokenProviderTest, ASessionSetWhileTheKeyringIsSlowWins) {
    secrets->plant("supabase.token", "stored-access");
    auto provider = makeProvider(false);
    // The restore is started but not awaited, so the sign-in on the next line comes before its
    // result is taken over.
    auto restore = provider->restoreSession();
    provider->setSession("signed-in", QString("fresh-refresh"), 3600.0);
    waitForTask(std::move(restore));
    // The restore must notice that a session was set meanwhile; otherwise the stored token would
    // overwrite the newer one.
    EXPECT_EQ(provider->cachedToken(), QString("signed-in"));
    EXPECT_EQ(nextRefreshToken(*provider), "fresh-refresh");
}

TEST_F(SupabaseTokenProviderTest, StartUpReadsOnlyADateAsExpiry) {
    // Anything else read as a date would be long past: a refresh would follow.
    secrets->plant("supabase.token", "access");
    secrets->plant("supabase.refresh_token", "refresh");
    defaults->setString(SupabaseTokenProvider::expiresAtKey, "not a date");
    // The temporary provider lives to the end of the full statement, and so until the task has
    // finished.
    waitForTask(makeProvider()->ensureFresh());
    // A number is the other wrong kind of value, and must be ignored in the same way as text that
    // is no date.
    defaults->setInteger(SupabaseTokenProvider::expiresAtKey, 12);
    waitForTask(makeProvider()->ensureFresh());
    EXPECT_EQ(backend.requestCount(), 0u);
    // A date is read: the same start refreshes once it is due.
    defaults->setString(SupabaseTokenProvider::expiresAtKey, start.toString(Qt::ISODateWithMs));
    waitForTask(makeProvider()->ensureFresh());
    EXPECT_EQ(backend.requestCount(), 1u);
}

TEST_F(SupabaseTokenProviderTest, SignOutDuringARefreshIsNotUndoneByItsAnswer) {
    auto provider = signedIn(5);
    hold = true;
    QCoro::Task<void> refresh = provider->ensureFresh();
    // Waiting for the request to arrive makes sure that the sign-out falls in the middle of the
    // refresh and not before it.
    ASSERT_TRUE(processEventsUntil([&] { return backend.requestCount() == 1; }));

    // reset() is paired here with deletes for both keychain accounts, so memory and storage are
    // empty before the answer is let through.
    provider->reset();
    KeychainService::deleteSupabaseToken();
    KeychainService::deleteSupabaseRefreshToken();
    backend.release();

    // The server answers with good new tokens, but they belong to a session that has ended. They
    // are dropped and the waiting caller is told that there is no token.
    EXPECT_THROW(waitForTask(std::move(refresh)), wirehaul::TokenProvidableError);
    EXPECT_EQ(provider->cachedToken(), std::nullopt);
    EXPECT_EQ(secrets->item("supabase.token"), std::nullopt);
    EXPECT_EQ(secrets->item("supabase.refresh_token"), std::nullopt);
    EXPECT_FALSE(defaults->contains(SupabaseTokenProvider::expiresAtKey));
    // With the hold off, a request sent by the check below would be answered normally and show up
    // in the count.
    hold = false;
    EXPECT_EQ(nextRefreshToken(*provider), std::nullopt) << "the answer brought no refresh token back";
}

TEST_F(SupabaseTokenProviderTest, WithoutAConfiguredBackendARefreshFailsClearly) {
    secrets->plant("supabase.refresh_token", "refresh");
    // A null auth service stands for a missing backend address. The stored refresh token makes the
    // provider get as far as needing that service.
    auto provider = std::make_shared<SupabaseTokenProvider>(nullptr, *defaults, [this] { return now; });
    EXPECT_THROW(waitForTask(provider->ensureFresh()), AccountBackendError);
    // Nothing forgotten: a second call fails the same way, not as signed out.
    EXPECT_THROW(waitForTask(provider->ensureFresh()), AccountBackendError);
    // A missing configuration says nothing about the token, so it stays stored for a start with a
    // backend set up.
    EXPECT_EQ(secrets->item("supabase.refresh_token"), QByteArray("refresh"));
}

}  // namespace

}  // namespace supabase_token_provider_tests
