#pragma once

#include "Core/Services/Hosting/GitAuthProvider.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace nemora {

class GitHubAuthManaging;

// The application's one sign-in prompt. A feature that needs an account asks
// for it with a reason and an action to retry; the prompt shows the shell's
// sign-in place and runs the retry once the account is signed in, or drops it
// when the user closes that place without signing in. GUI thread.
class SignInPrompt : public QObject {
    Q_OBJECT

public:
    using Retry = std::function<void()>;
    using ShowSignIn = std::function<void()>;

    // `showSignIn` opens the shell's sign-in place, which reads reason() and
    // provider() and calls dismiss() when closed. The prompt follows the
    // account's sign-in changes by itself.
    SignInPrompt(GitHubAuthManaging& authManager, ShowSignIn showSignIn, QObject* parent = nullptr);
    ~SignInPrompt() override;

    bool isAuthenticated() const;

    // Called instead of showing the sign-in place when no account backend is
    // configured: nobody could sign in there, so the owner says what is
    // missing. Without it the sign-in place is shown as before.
    void setShowUnavailable(std::function<void()> showUnavailable) { showUnavailable_ = std::move(showUnavailable); }

    // Stores the reason, the provider to preselect (none lets the user choose)
    // and the retry, replacing an earlier retry, and shows the sign-in place.
    // Already signed in: the retry runs at once and nothing is shown.
    void requireSignIn(QString reason, std::optional<GitAuthProvider> provider, Retry retry);

    // True from requireSignIn until the sign-in completes or is dismissed.
    bool isPresented() const { return isPresented_; }
    const QString& reason() const { return reason_; }
    const std::optional<GitAuthProvider>& provider() const { return provider_; }
    bool hasPendingRetry() const { return static_cast<bool>(retry_); }

public slots:
    // The sign-in place was closed; a retry still pending is dropped.
    void dismiss();

signals:
    void isPresentedChanged();

private:
    // The account state may have changed: once signed in, the pending retry
    // runs, exactly once.
    void authenticationChanged();
    void setIsPresented(bool value);

    GitHubAuthManaging& authManager_;
    ShowSignIn showSignIn_;
    std::function<void()> showUnavailable_;
    Retry retry_;
    QString reason_;
    std::optional<GitAuthProvider> provider_;
    bool isPresented_ = false;
};

}  // namespace nemora
