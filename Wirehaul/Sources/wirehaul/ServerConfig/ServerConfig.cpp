/*
 * Combines what calls to one server share with the details of a single request to produce its
 * headers. The two factories differ only in the token source. header() starts from an empty set on
 * each call and asks the token source again, so a token that has changed since the last call is
 * picked up.
 */
#include <wirehaul/ServerConfig/ServerConfig.h>

#include <wirehaul/HTTP/Field.h>
#include <wirehaul/Requests/Package.h>
#include <wirehaul/Requests/Requestable.h>

namespace wirehaul {

ServerConfig::ServerConfig(URL baseURL, std::optional<std::string> userAgent,
                           std::map<std::string, std::string> additionalHeaders,
                           std::shared_ptr<TokenProvidable> tokenProvider)
    : additionalHeaders_(std::move(additionalHeaders)),
      userAgent_(std::move(userAgent)),
      tokenProvider_(std::move(tokenProvider)),
      baseURL_(std::move(baseURL)) {}

ServerConfig ServerConfig::basic(URL baseURL) {
    return ServerConfig(std::move(baseURL), std::string(Package::description), {}, nullptr);
}

ServerConfig ServerConfig::authenticated(URL baseURL, std::shared_ptr<TokenProvidable> tokenProvider) {
    return ServerConfig(std::move(baseURL), std::string(Package::description), {}, std::move(tokenProvider));
}

HTTP::Headers ServerConfig::header(const Requestable& request) const {
    HTTP::Headers headers;
    // Erasing first lets the later value win, so the order of the calls below is the precedence: a
    // Content-Type in additionalHeaders_ replaces the request's own.
    auto put = [&headers](const std::string& name, const std::string& value) {
        headers.erase(name);
        headers.emplace(name, value);
    };
    if (!baseURL_.host().empty()) put(Field::host, baseURL_.host());
    if (userAgent_) put(Field::userAgent, *userAgent_);
    if (auto type = request.contentType()) put(Field::contentType, *type);
    for (const auto& [name, value] : additionalHeaders_) put(name, value);
    if (tokenProvider_) {
        // Asked for even when the request's authorization is none. A token that did not succeed
        // raises no error here; this step then adds nothing.
        auto token = tokenProvider_->token();
        if (token.succeeded()) {
            switch (request.authorization()) {
            case Request::Authorization::bearer: put(Field::auth, Field::bearer + token.get()); break;
            case Request::Authorization::basic: put(Field::auth, Field::basic + token.get()); break;
            case Request::Authorization::none: break;
            }
        }
    }
    return headers;
}

}  // namespace wirehaul
