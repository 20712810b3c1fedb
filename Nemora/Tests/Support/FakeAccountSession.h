#pragma once

#include "Features/Settings/AccountSession.h"
#include "Support/ManualEvent.h"

#include <QStringList>

#include <exception>
#include <vector>

namespace nemora::testing {

// A sign-in state the test sets. fetchCurrentUser waits for `fetchGate`
// (when one is given), then loads `userToLoad` or throws `fetchFailure`;
// the log records the actions in order.
class FakeAccountSession final : public AccountSession {
public:
    std::optional<GitHubUser> userToLoad;
    std::exception_ptr fetchFailure;
    std::exception_ptr signInFailure;
    ManualEvent* fetchGate = nullptr;
    int fetches = 0;
    std::vector<GitAuthProvider> signInsStarted;
    int signOuts = 0;
    bool accountServiceConfigured = true;
    // Called inside signOut before the state changes (tests look at what was reported by then).
    std::function<void()> onSignOut;

    bool isAuthenticated() const override { return signedIn_; }
    std::optional<GitHubUser> currentUser() const override { return user_; }
    bool isLoading() const override { return loading_; }
    bool canSignIn() const override { return accountServiceConfigured; }

    QCoro::Task<void> fetchCurrentUser() override {
        ++fetches;
        if (fetchGate) co_await fetchGate->wait();
        if (fetchFailure) std::rethrow_exception(fetchFailure);
        setUser(userToLoad);
    }
    void startOAuthFlow(GitAuthProvider provider) override {
        if (signInFailure) std::rethrow_exception(signInFailure);
        signInsStarted.push_back(provider);
    }
    void signOut() override {
        ++signOuts;
        if (onSignOut) onSignOut();
        setUser(std::nullopt);
        setSignedIn(false);
    }

    void setSignedIn(bool value) {
        if (signedIn_ == value) return;
        signedIn_ = value;
        emit isAuthenticatedChanged();
    }
    void setUser(std::optional<GitHubUser> value) {
        if (user_ == value) return;
        user_ = std::move(value);
        emit currentUserChanged();
    }
    void setLoading(bool value) {
        if (loading_ == value) return;
        loading_ = value;
        emit isLoadingChanged();
    }

private:
    bool signedIn_ = false;
    std::optional<GitHubUser> user_;
    bool loading_ = false;
};

}  // namespace nemora::testing
