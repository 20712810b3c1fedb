#pragma once

#include "Core/Services/Hosting/GitAuthProvider.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace nemora {

class GitHubAuthManaging;

// The application's one sign-in prompt. A feature that needs an account asks
// for it with a reason and an action to retry; the prompt asks the shell for
// its sign-in place and runs the retry once the account is signed in, or drops
// it when the user closes that place without signing in. GUI thread.
class SignInPrompt : public QObject {
    Q_OBJECT

public:
    using Retry = std::function<void()>;

    // The prompt follows the account's sign-in changes by itself.
    explicit SignInPrompt(GitHubAuthManaging& authManager, QObject* parent = nullptr);
    ~SignInPrompt() override;

    bool isAuthenticated() const;

    // Stores the reason, the provider to preselect (none lets the user choose)
    // and the retry, replacing an earlier retry, and asks for the sign-in place.
    // Already signed in: the retry runs at once and nothing is shown.
    void requireSignIn(QString reason, std::optional<GitAuthProvider> provider, Retry retry);

    // True from requireSignIn until the sign-in completes or is dismissed.
    bool isPresented() const { return isPresented_; }
    const QString& reason() const { return reason_; }
    const std::optional<GitAuthProvider>& provider() const { return provider_; }

public slots:
    // The sign-in place was closed; a retry still pending is dropped.
    void dismiss();

signals:
    void isPresentedChanged();
    // The shell opens its sign-in place, which reads reason() and provider()
    // and calls dismiss() when closed.
    void signInRequested();
    // Sent instead of signInRequested when no account backend is configured
    // and someone listens: nobody could sign in there, so the listener says
    // what is missing.
    void signInUnavailable();

private:
    // The account state may have changed: once signed in, the pending retry
    // runs, exactly once.
    void authenticationChanged();
    void setIsPresented(bool value);

    GitHubAuthManaging& authManager_;
    Retry retry_;
    QString reason_;
    std::optional<GitAuthProvider> provider_;
    bool isPresented_ = false;
};

}  // namespace nemora
