/*
 * Keeps at most one pending retry while the user signs in. requireSignIn() stores it and emits the
 * request; it then leaves through authenticationChanged(), which runs it, or through dismiss(),
 * which drops it.
 */
#include "Core/Services/Authentication/SignInPrompt.h"

#include "Core/Services/Hosting/GitHubAuthManaging.h"
#include "Core/Utilities/Observable.h"

#include <QMetaMethod>

#include <utility>

namespace nemora {

SignInPrompt::SignInPrompt(GitHubAuthManaging& authManager, QObject* parent)
    : QObject(parent), authManager_(authManager) {
    connect(&authManager, &GitHubAuthManaging::isAuthenticatedChanged, this, &SignInPrompt::authenticationChanged);
}

SignInPrompt::~SignInPrompt() = default;

bool SignInPrompt::isAuthenticated() const {
    return authManager_.isAuthenticated();
}

void SignInPrompt::requireSignIn(QString reason, std::optional<GitAuthProvider> provider, Retry retry) {
    if (isAuthenticated()) {
        // No change of state would ever come to run it.
        if (retry) retry();
        return;
    }
    // With nobody connected to signInUnavailable, the request goes on to the ordinary prompt
    // instead of vanishing silently.
    if (!authManager_.canSignIn() && isSignalConnected(QMetaMethod::fromSignal(&SignInPrompt::signInUnavailable))) {
        emit signInUnavailable();
        return;
    }
    reason_ = std::move(reason);
    provider_ = provider;
    retry_ = std::move(retry);
    // Reason and provider are stored before this, since directly connected slots read them while
    // the signals are emitted.
    setIsPresented(true);
    emit signInRequested();
}

void SignInPrompt::authenticationChanged() {
    if (!isAuthenticated() || !isPresented_) return;
    // Taken out first: the retry may ask for a sign-in again.
    Retry retry = std::exchange(retry_, nullptr);
    // Closed before the retry runs, so a prompt that the retry opens stays presented.
    setIsPresented(false);
    if (retry) retry();
}

void SignInPrompt::dismiss() {
    retry_ = nullptr;
    setIsPresented(false);
}

void SignInPrompt::setIsPresented(bool value) {
    if (assignIfChanged(isPresented_, value)) emit isPresentedChanged();
}

}  // namespace nemora
