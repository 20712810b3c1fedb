#pragma once

#include <wirehaul/Protocols/NetworkServiceProtocol.h>
#include <wirehaul/Protocols/TokenProvidable.h>

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace nemora {

struct APIConfig;
class UserDefaults;

// The account backend's session of this process: the access token, the
// refresh token and the access token's expiry. Refreshes the access token when
// it is due (at most one refresh at a time), forgets the session when the
// backend rejects it, and is the bearer-token source of the language-model
// requests. Lives on the GUI thread; only token() is read from other threads.
// Owned through a shared pointer (a running refresh keeps it alive).
class SupabaseTokenProvider final : public wirehaul::TokenProvidable,
                                    public std::enable_shared_from_this<SupabaseTokenProvider> {
public:
    using Clock = std::function<QDateTime()>;

    static constexpr auto expiresAtKey = "supabase.token.expires_at";
    // A token this close to its expiry is refreshed before use.
    static constexpr std::chrono::seconds refreshLeeway{30};

    // Reads the expiry from `defaults`; the tokens are read from the keychain
    // by restoreSession(), off the GUI thread. Without `authService` (no backend configured) a refresh fails with
    // AccountBackendError::notConfigured.
    SupabaseTokenProvider(std::shared_ptr<wirehaul::NetworkServiceProtocol> authService, UserDefaults& defaults,
                          Clock now = &QDateTime::currentDateTimeUtc);

    // The process's session, built on first use from the configured backend.
    static const std::shared_ptr<SupabaseTokenProvider>& shared();
    // The backend's service: base "<backend>/auth/v1", the "apikey" header, no
    // token source, no retries, no logger. Null when the backend is not usable.
    static std::shared_ptr<wirehaul::NetworkServiceProtocol> makeAuthService(const APIConfig& config);

    // Reads the stored tokens from the keychain off the GUI thread, once; a
    // session set or reset meanwhile wins. Throws KeychainError::readFailed
    // when the keychain gives no answer, and then asks it again next time.
    QCoro::Task<void> restoreSession();
    // An account backend is configured: without one nobody can sign in.
    bool hasBackend() const { return authService_ != nullptr; }

    // Makes sure a usable access token is held (restoring the stored session
    // first), refreshing when none is held or it is due. Throws
    // TokenProvidableError::missing when the session is gone (sign in again)
    // and KeychainError::readFailed when the keychain did not answer; other
    // refresh failures pass through unchanged.
    QCoro::Task<void> ensureFresh();

    // Keeps a new session; a missing refresh token or lifetime keeps the
    // previous one. Keychain failures are ignored.
    void setSession(const QString& accessToken, const std::optional<QString>& refreshToken,
                    std::optional<double> expiresIn);

    // Forgets the session in memory and the stored expiry; the keychain items stay.
    void reset() override;
    wirehaul::TokenResult token() const override;
    // Replaces the access token in memory only.
    void setToken(std::string token) override;

    std::optional<QString> cachedToken() const;

private:
    // One refresh that every caller arriving meanwhile waits for.
    struct Flight {
        bool done = false;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;

        struct Awaiter {
            Flight* flight;
            bool await_ready() const noexcept { return flight->done; }
            void await_suspend(std::coroutine_handle<> waiter) const { flight->waiters.push_back(waiter); }
            void await_resume() const noexcept {}
        };
        void finish(std::exception_ptr failure);
    };

    QCoro::Task<void> refreshShared();
    static QCoro::Task<void> runFlight(std::shared_ptr<SupabaseTokenProvider> self, std::shared_ptr<Flight> flight);
    QCoro::Task<void> refreshTokenIfPossible();
    void storeSession(const QString& accessToken, const std::optional<QString>& refreshToken,
                      std::optional<double> expiresIn);
    void setCachedToken(std::optional<QString> token);

    mutable std::mutex tokenMutex_;
    std::optional<QString> cachedToken_;
    std::optional<QString> cachedRefreshToken_;
    std::optional<QDateTime> cachedExpiresAt_;
    std::shared_ptr<Flight> inflightRefresh_;
    bool isRestored_ = false;
    // Changes with every new session and reset, so a refresh that a sign-out
    // or a new sign-in overtook does not bring its old session back.
    std::uint64_t sessionGeneration_ = 0;

    std::shared_ptr<wirehaul::NetworkServiceProtocol> authService_;
    UserDefaults& defaults_;
    Clock now_;
};

}  // namespace nemora
