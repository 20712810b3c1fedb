/*
 * Hands a bearer token to services that run on other threads. The optional token is the one piece
 * of shared state, and each method holds the mutex while it touches it.
 */
#include "Core/Services/Hosting/GitHubTokenProvider.h"

#include <wirehaul/Protocols/TokenProvidableError.h>

namespace nemora {

wirehaul::TokenResult GitHubTokenProvider::token() const {
    std::lock_guard lock(mutex_);
    // The text is copied out under the lock, so a later setToken() or reset() cannot change what a
    // caller already holds.
    if (cachedToken_) return wirehaul::TokenResult::success(cachedToken_->toStdString());
    return wirehaul::TokenResult::failure(wirehaul::TokenProvidableError::missing());
}

void GitHubTokenProvider::setToken(std::string token) {
    std::lock_guard lock(mutex_);
    cachedToken_ = QString::fromStdString(token);
}

void GitHubTokenProvider::reset() {
    std::lock_guard lock(mutex_);
    cachedToken_.reset();
}

std::optional<QString> GitHubTokenProvider::cachedToken() const {
    std::lock_guard lock(mutex_);
    return cachedToken_;
}

}  // namespace nemora
