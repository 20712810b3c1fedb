/*
 * Serves a token held in memory, with one mutex guarding reads and changes so a test can swap the
 * token while other threads ask for it.
 */
#pragma once

#include <wirehaul/Protocols/TokenProvidable.h>

#include <mutex>
#include <optional>
#include <string>

namespace wirehaul::test {

class StaticTokenProvider : public TokenProvidable {
public:
    explicit StaticTokenProvider(std::optional<std::string> token = std::nullopt) : token_(std::move(token)) {}

    TokenResult token() const override {
        std::lock_guard lock(mutex_);
        // An empty string still counts as a token; only nullopt gives the missing error.
        if (token_) return TokenResult::success(*token_);
        return TokenResult::failure(TokenProvidableError::missing());
    }
    void setToken(std::string token) override {
        std::lock_guard lock(mutex_);
        token_ = std::move(token);
    }
    void reset() override {
        std::lock_guard lock(mutex_);
        token_.reset();
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> token_;
};

}  // namespace wirehaul::test
