#pragma once

#include <wirehaul/Protocols/TokenProvidableError.h>

#include <optional>
#include <string>

namespace wirehaul {

// Either the token text or TokenProvidableError::missing.
class TokenResult {
public:
    static TokenResult success(std::string token) { return TokenResult(std::move(token)); }
    static TokenResult failure(TokenProvidableError) { return TokenResult(std::nullopt); }

    bool succeeded() const { return token_.has_value(); }
    // The token; throws the failure when there is none.
    const std::string& get() const {
        if (!token_) throw TokenProvidableError::missing();
        return *token_;
    }
    const std::optional<std::string>& optional() const { return token_; }

private:
    explicit TokenResult(std::optional<std::string> token) : token_(std::move(token)) {}
    std::optional<std::string> token_;
};

}  // namespace wirehaul
