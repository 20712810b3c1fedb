#pragma once

#include "Core/Services/Hosting/GitAuthProvider.h"

#include <wirehaul/HTTP/URL.h>

#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <string>

namespace nemora {

class BuildInfo;
class UserDefaults;

// Where the account backend and the language-model backend are and the
// backend's publishable key. Each value is a setting in the user defaults,
// falling back to the deployment's value in the information list; there are
// no built-in addresses or keys. An address must be HTTPS (plain HTTP only on
// the loopback host, for local servers).
struct APIConfig {
    static constexpr auto accountBackendURLKey = "dev.vantrel.macOS.nemora.accountBackendURL";
    static constexpr auto accountBackendAPIKeyKey = "dev.vantrel.macOS.nemora.accountBackendAPIKey";
    static constexpr auto languageModelBackendURLKey = "dev.vantrel.macOS.nemora.languageModelBackendURL";

    static constexpr auto accountBackendURLInfoKey = "AccountBackendURL";
    static constexpr auto accountBackendAPIKeyInfoKey = "AccountBackendAPIKey";
    static constexpr auto languageModelBackendURLInfoKey = "LanguageModelBackendURL";

    // Scheme and host (and port), e.g. "https://accounts.example.org".
    QString accountBackendURL;
    // Sent as "apikey" on every call to the account backend.
    QString publishableKey;
    QString languageModelBackendURL;

    // From the standard user defaults and the bundled information list.
    static APIConfig current();
    static APIConfig resolve(const UserDefaults& defaults, const BuildInfo& info);

    // "<account backend>/auth/v1"; nothing when the address is not usable.
    std::optional<wirehaul::URL> authAPIBaseURL() const;
    // "<language-model backend>/v1"; nothing when the address is not usable.
    std::optional<wirehaul::URL> languageModelAPIBaseURL() const;
    // The browser sign-in address "<account backend>/auth/v1/authorize" with
    // the query items provider, redirect_to and scopes, in this order.
    std::optional<QUrl> authorizeURL(GitAuthProvider provider, const QUrl& redirectTo) const;
    // {"apikey": the publishable key}, empty without a key.
    std::map<std::string, std::string> accountBackendHeaders() const;

    static bool isUsableBackendURL(const QString& url);
};

}  // namespace nemora
