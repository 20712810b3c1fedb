/*
 * Holds the session in memory, mirrors it to the keychain and user defaults, and renews the access
 * token on demand. ensureFresh() restores the stored tokens first, then goes through
 * refreshShared(), where concurrent callers wait on one Flight that runFlight() completes.
 * Blocking keychain reads and network calls go through runBlocking, and their results are applied
 * after the co_await. Because a sign-in or sign-out can happen during such a wait, each wait is
 * bracketed by a comparison of sessionGeneration_.
 */
#include "Core/Services/Authentication/SupabaseTokenProvider.h"

#include "Core/Services/Authentication/APIConfig.h"
#include "Core/Services/Authentication/AccountBackendError.h"
#include "Core/Services/Authentication/KeychainService.h"
#include "Core/Services/Authentication/RefreshTokenRequest.h"
#include "Core/Services/Authentication/RefreshTokenResponse.h"
#include "Core/Services/Authentication/SupabaseSessionInvalidation.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/BlockingCall.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/EventLoopResume.h"

#include <wirehaul/Protocols/TokenProvidableError.h>
#include <wirehaul/Requests/Package.h>
#include <wirehaul/Service/NetworkService.h>

#include <cmath>

namespace nemora {

namespace {

// A missing or unparsable date gives no expiry, which ensureFresh() treats as nothing to renew by
// time.
std::optional<QDateTime> storedExpiry(const UserDefaults& defaults) {
    const auto text = defaults.string(QString::fromLatin1(SupabaseTokenProvider::expiresAtKey));
    if (!text) return std::nullopt;
    QDateTime date = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!date.isValid()) return std::nullopt;
    return date;
}

}  // namespace

void SupabaseTokenProvider::Flight::finish(std::exception_ptr failure) {
    // Set before the waiters are handed on, so a coroutine that arrives later passes straight
    // through Awaiter instead of queueing on a finished flight.
    done = true;
    error = std::move(failure);
    auto resumed = std::move(waiters);
    waiters.clear();
    for (auto waiter : resumed) resumeOnEventLoop(waiter);
}

SupabaseTokenProvider::SupabaseTokenProvider(std::shared_ptr<wirehaul::NetworkServiceProtocol> authService,
                                             UserDefaults& defaults, Clock now)
    : authService_(std::move(authService)), defaults_(defaults), now_(std::move(now)) {
    cachedExpiresAt_ = storedExpiry(defaults_);
}

QCoro::Task<void> SupabaseTokenProvider::restoreSession() {
    if (isRestored_) co_return;
    const std::uint64_t generation = sessionGeneration_;
    // Keeps this alive across the wait: the keychain may take a while.
    auto self = shared_from_this();
    // Both tokens are read in one job, so they are applied together or, if a read throws, not at
    // all; isRestored_ then stays false and the next call tries again.
    auto load = runBlocking([] {
        auto access = KeychainService::loadSupabaseToken();
        auto refresh = KeychainService::loadSupabaseRefreshToken();
        return std::make_pair(std::move(access), std::move(refresh));
    });
    auto [access, refresh] = co_await std::move(load);
    // Another caller may have finished restoring during the wait, or setSession() or reset() may
    // have run; the values just read would then overwrite newer state.
    if (isRestored_ || generation != sessionGeneration_) co_return;
    isRestored_ = true;
    setCachedToken(std::move(access));
    cachedRefreshToken_ = std::move(refresh);
}

const std::shared_ptr<SupabaseTokenProvider>& SupabaseTokenProvider::shared() {
    static const std::shared_ptr<SupabaseTokenProvider> instance =
        std::make_shared<SupabaseTokenProvider>(makeAuthService(APIConfig::current()), UserDefaults::standard());
    return instance;
}

std::shared_ptr<wirehaul::NetworkServiceProtocol> SupabaseTokenProvider::makeAuthService(const APIConfig& config) {
    auto base = config.authAPIBaseURL();
    // A null service is what hasBackend() and refreshTokenIfPossible() recognise as no backend
    // configured.
    if (!base) return nullptr;
    wirehaul::ServerConfig server(*base, std::string(wirehaul::Package::description), config.accountBackendHeaders(),
                                  nullptr);
    return std::make_shared<wirehaul::Network::Service>(std::move(server));
}

// Returns a copy made under the lock, so the caller holds no reference into state that may change.
std::optional<QString> SupabaseTokenProvider::cachedToken() const {
    std::lock_guard lock(tokenMutex_);
    return cachedToken_;
}

void SupabaseTokenProvider::setCachedToken(std::optional<QString> token) {
    std::lock_guard lock(tokenMutex_);
    cachedToken_ = std::move(token);
}

// Called from other threads, hence the lock; it reports what is cached and neither restores nor
// refreshes.
wirehaul::TokenResult SupabaseTokenProvider::token() const {
    std::lock_guard lock(tokenMutex_);
    if (cachedToken_) return wirehaul::TokenResult::success(cachedToken_->toStdString());
    return wirehaul::TokenResult::failure(wirehaul::TokenProvidableError::missing());
}

void SupabaseTokenProvider::setToken(std::string token) {
    setCachedToken(QString::fromStdString(token));
}

void SupabaseTokenProvider::setSession(const QString& accessToken, const std::optional<QString>& refreshToken,
                                       std::optional<double> expiresIn) {
    // Outdates any restore or refresh still waiting. Marking the session as restored also keeps
    // older keychain tokens from being loaded over this one.
    ++sessionGeneration_;
    isRestored_ = true;
    storeSession(accessToken, refreshToken, expiresIn);
}

void SupabaseTokenProvider::storeSession(const QString& accessToken, const std::optional<QString>& refreshToken,
                                         std::optional<double> expiresIn) {
    setCachedToken(accessToken);
    KeychainService::saveLater(KeychainService::supabaseTokenAccount, accessToken);
    // Without a new refresh token, the one in memory and its keychain item stay in use.
    if (refreshToken) {
        cachedRefreshToken_ = *refreshToken;
        KeychainService::saveLater(KeychainService::supabaseRefreshTokenAccount, *refreshToken);
    }
    if (expiresIn && std::isfinite(*expiresIn)) {
        // Lifetimes are counted from the local clock in milliseconds: 3600 seconds adds 3,600,000
        // ms. The result is stored as UTC text that storedExpiry() can parse.
        const QDateTime expiry = now_().addMSecs(static_cast<qint64>(std::llround(*expiresIn * 1000.0)));
        cachedExpiresAt_ = expiry;
        defaults_.setString(QString::fromLatin1(expiresAtKey), expiry.toUTC().toString(Qt::ISODateWithMs));
    }
}

void SupabaseTokenProvider::reset() {
    ++sessionGeneration_;
    // Without this, the next ensureFresh() would load the tokens still in the keychain and revive
    // the session.
    isRestored_ = true;
    setCachedToken(std::nullopt);
    cachedRefreshToken_.reset();
    cachedExpiresAt_.reset();
    defaults_.remove(QString::fromLatin1(expiresAtKey));
}

QCoro::Task<void> SupabaseTokenProvider::ensureFresh() {
    if (!isRestored_) co_await restoreSession();
    if (!cachedToken()) {
        co_await refreshShared();
        co_return;
    }
    // With no known expiry, the held token is used as it is.
    if (!cachedExpiresAt_) co_return;
    // At 30,000 ms left or less, a refresh is due; an expired token gives a negative number and is
    // refreshed too. At 30,001 ms the token is still used.
    const qint64 remaining = now_().msecsTo(*cachedExpiresAt_);
    if (remaining > std::chrono::duration_cast<std::chrono::milliseconds>(refreshLeeway).count()) co_return;
    co_await refreshShared();
}

QCoro::Task<void> SupabaseTokenProvider::refreshShared() {
    std::shared_ptr<Flight> flight = inflightRefresh_;
    if (!flight) {
        flight = std::make_shared<Flight>();
        // Published before runFlight() starts, because a refresh that fails without waiting
        // finishes at once and must find its own flight here to clear it.
        inflightRefresh_ = flight;
        // Detached, so the refresh completes for the others even when the
        // caller that started it goes away. runFlight hands every failure to
        // the flight's waiters, so nothing reaches this handler.
        startDetached(runFlight(shared_from_this(), flight), logUnexpectedFailure);
    }
    // The local shared pointer keeps the flight alive for this raw pointer and for reading the
    // error afterwards.
    Flight::Awaiter arrival{flight.get()};
    co_await arrival;
    if (flight->error) std::rethrow_exception(flight->error);
}

QCoro::Task<void> SupabaseTokenProvider::runFlight(std::shared_ptr<SupabaseTokenProvider> self,
                                                   std::shared_ptr<Flight> flight) {
    std::exception_ptr failure;
    try {
        co_await self->refreshTokenIfPossible();
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before the waiters are resumed, so a caller that retries after a failure starts a
    // new flight rather than joining the finished one.
    if (self->inflightRefresh_ == flight) self->inflightRefresh_.reset();
    flight->finish(failure);
}

QCoro::Task<void> SupabaseTokenProvider::refreshTokenIfPossible() {
    if (!cachedRefreshToken_) throw wirehaul::TokenProvidableError::missing();
    if (!authService_) throw AccountBackendError::notConfigured();

    // Generation, service and token are taken before the wait; the job works on its own copies
    // while the members may change.
    const std::uint64_t generation = sessionGeneration_;
    auto service = authService_;
    const QString refreshToken = *cachedRefreshToken_;
    std::optional<RefreshTokenResponse> answer;
    std::exception_ptr failure;
    try {
        // The call is made outside the co_await expression: GCC 12 mishandles
        // a lambda temporary inside one (its captures are destroyed twice).
        auto call = runBlocking([service, refreshToken] {
            return service->request<RefreshTokenResponse>(RefreshTokenRequest(refreshToken.toStdString()));
        });
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }

    if (generation != sessionGeneration_) {
        // Signed out or signed in anew meanwhile: this answer is about a
        // session that no longer exists.
        if (!cachedToken()) throw wirehaul::TokenProvidableError::missing();
        // A token from the newer session is held, so the callers' need is met, whether this
        // request succeeded or failed.
        co_return;
    }
    if (answer) {
        // The answer replaces both tokens and the expiry, and advances the generation like a
        // sign-in does.
        setSession(QString::fromStdString(answer->accessToken), QString::fromStdString(answer->refreshToken),
                   static_cast<double>(answer->expiresIn));
        co_return;
    }
    if (invalidatesSupabaseSession(failure)) {
        // reset() leaves the keychain alone, so the rejected tokens are removed separately;
        // otherwise the next start would restore them.
        reset();
        KeychainService::removeLater(KeychainService::supabaseTokenAccount);
        KeychainService::removeLater(KeychainService::supabaseRefreshTokenAccount);
        throw wirehaul::TokenProvidableError::missing();
    }
    // Other failures, such as a lost connection, leave the session intact for a later attempt.
    std::rethrow_exception(failure);
}

}  // namespace nemora
