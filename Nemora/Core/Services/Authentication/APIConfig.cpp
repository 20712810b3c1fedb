#include "Core/Services/Authentication/APIConfig.h"

#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/BuildInfo.h"

namespace nemora {

namespace {

QString resolved(const UserDefaults& defaults, const char* key, const BuildInfo& info, const char* infoKey) {
    if (auto setting = defaults.string(QString::fromLatin1(key)); setting && !setting->trimmed().isEmpty()) {
        return setting->trimmed();
    }
    return info.string(QString::fromLatin1(infoKey)).value_or(QString()).trimmed();
}

QString withoutTrailingSlashes(QString url) {
    while (url.endsWith(QLatin1Char('/'))) url.chop(1);
    return url;
}

std::optional<wirehaul::URL> apiURL(const QString& backend, const char* path) {
    if (!APIConfig::isUsableBackendURL(backend)) return std::nullopt;
    return wirehaul::URL::parse((withoutTrailingSlashes(backend) + QLatin1String(path)).toStdString());
}

// Everything but unreserved characters escaped, so a value never splits the query.
QString queryItem(const QString& name, const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=') +
           QString::fromLatin1(QUrl::toPercentEncoding(value));
}

}  // namespace

APIConfig APIConfig::current() {
    return resolve(UserDefaults::standard(), BuildInfo::main());
}

APIConfig APIConfig::resolve(const UserDefaults& defaults, const BuildInfo& info) {
    APIConfig config;
    config.accountBackendURL = resolved(defaults, accountBackendURLKey, info, accountBackendURLInfoKey);
    config.publishableKey = resolved(defaults, accountBackendAPIKeyKey, info, accountBackendAPIKeyInfoKey);
    config.languageModelBackendURL = resolved(defaults, languageModelBackendURLKey, info, languageModelBackendURLInfoKey);
    return config;
}

bool APIConfig::isUsableBackendURL(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty() || !parsed.userInfo().isEmpty() || parsed.hasQuery() ||
        parsed.hasFragment()) {
        return false;
    }
    if (parsed.scheme() == QLatin1String("https")) return true;
    const QString host = parsed.host();
    const bool isLoopback =
        host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
    return parsed.scheme() == QLatin1String("http") && isLoopback;
}

std::optional<wirehaul::URL> APIConfig::authAPIBaseURL() const {
    return apiURL(accountBackendURL, "/auth/v1");
}

std::optional<wirehaul::URL> APIConfig::languageModelAPIBaseURL() const {
    return apiURL(languageModelBackendURL, "/v1");
}

std::optional<QUrl> APIConfig::authorizeURL(GitAuthProvider provider, const QUrl& redirectTo) const {
    if (!isUsableBackendURL(accountBackendURL)) return std::nullopt;
    QUrl url(withoutTrailingSlashes(accountBackendURL) + QStringLiteral("/auth/v1/authorize"));
    const QString query = queryItem(QStringLiteral("provider"), rawValue(provider)) + QLatin1Char('&') +
                          queryItem(QStringLiteral("redirect_to"), redirectTo.toString(QUrl::FullyEncoded)) +
                          QLatin1Char('&') + queryItem(QStringLiteral("scopes"), oauthScopes(provider));
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

std::map<std::string, std::string> APIConfig::accountBackendHeaders() const {
    if (publishableKey.isEmpty()) return {};
    return {{"apikey", publishableKey.toStdString()}};
}

}  // namespace nemora
