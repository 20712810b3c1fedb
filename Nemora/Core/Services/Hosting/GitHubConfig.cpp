/*
 * Derives the sign-in callback address from the build information, with a default scheme as
 * fallback, and renders such an address for logs with its item values masked.
 */
#include "Core/Services/Hosting/GitHubConfig.h"

#include "Core/Utilities/BuildInfo.h"

#include <QUrlQuery>

namespace nemora::GitHubConfig {

QString callbackScheme(const BuildInfo& info) {
    return info.string(QString::fromLatin1(callbackSchemeInfoKey)).value_or(QString::fromLatin1(defaultCallbackScheme));
}

QString callbackScheme() {
    static const QString scheme = callbackScheme(BuildInfo::main());
    return scheme;
}

QUrl callbackURL() {
    return QUrl(callbackScheme() + QStringLiteral("://callback"));
}

namespace {

// "state=abc" becomes "state=<redacted>". Splitting the still encoded text keeps an escaped "&"
// inside its value, where it is masked, instead of starting a new item whose name would be
// printed.
QString maskedItems(const QString& encoded) {
    QStringList pieces;
    for (const auto& item : QUrlQuery(encoded).queryItems(QUrl::FullyEncoded)) {
        pieces << item.first + QStringLiteral("=<redacted>");
    }
    return pieces.join(QLatin1Char('&'));
}

}  // namespace

QString redactedCallbackURL(const QUrl& url) {
    QString text = url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    if (url.hasQuery()) text += QLatin1Char('?') + maskedItems(url.query(QUrl::FullyEncoded));
    if (url.hasFragment()) text += QLatin1Char('#') + maskedItems(url.fragment(QUrl::FullyEncoded));
    return text;
}

}  // namespace nemora::GitHubConfig
