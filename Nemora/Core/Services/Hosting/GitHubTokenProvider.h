#pragma once

#include <wirehaul/Protocols/TokenProvidable.h>

#include <QString>

#include <mutex>
#include <optional>

namespace nemora {

// The hosting-provider token as bearer-token source of the GitHub and GitLab
// services. Changed on the GUI thread, read by the services from theirs.
class GitHubTokenProvider final : public wirehaul::TokenProvidable {
public:
    explicit GitHubTokenProvider(std::optional<QString> token = std::nullopt) : cachedToken_(std::move(token)) {}

    wirehaul::TokenResult token() const override;
    void setToken(std::string token) override;
    void reset() override;

    std::optional<QString> cachedToken() const;

private:
    mutable std::mutex mutex_;
    std::optional<QString> cachedToken_;
};

}  // namespace nemora
