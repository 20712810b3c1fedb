#pragma once

#include <wirehaul/Protocols/TokenProvidable.h>
#include <wirehaul/ServerConfig/ServerConfigurable.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace wirehaul {

class ServerConfig : public ServerConfigurable {
public:
    ServerConfig(URL baseURL, std::optional<std::string> userAgent, std::map<std::string, std::string> additionalHeaders,
                 std::shared_ptr<TokenProvidable> tokenProvider);

    // User agent Package::description, no extra headers, no token source.
    static ServerConfig basic(URL baseURL);
    // The same with a token source.
    static ServerConfig authenticated(URL baseURL, std::shared_ptr<TokenProvidable> tokenProvider);

    const URL& baseURL() const override { return baseURL_; }
    // Host, User-Agent, the request's Content-Type, then the fixed headers over
    // them, then Authorization from the token source when it has a token.
    HTTP::Headers header(const Requestable& request) const override;

    const std::map<std::string, std::string>& additionalHeaders() const { return additionalHeaders_; }
    const std::optional<std::string>& userAgent() const { return userAgent_; }
    const std::shared_ptr<TokenProvidable>& tokenProvider() const { return tokenProvider_; }

private:
    std::map<std::string, std::string> additionalHeaders_;
    std::optional<std::string> userAgent_;
    std::shared_ptr<TokenProvidable> tokenProvider_;
    URL baseURL_;
};

}  // namespace wirehaul
