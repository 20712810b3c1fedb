/*
 * Builds the callback URL from a scheme in the bundle info, with a built-in default when the
 * lookup gives nothing.
 */
#include "Core/Services/GitHub/GitHubConfig.h"

#include "Core/Utilities/BundleInfo.h"

namespace nemora::GitHubConfig {

QString callbackScheme(const BundleInfo& info) {
    return info.string(QString::fromLatin1(callbackSchemeInfoKey)).value_or(QString::fromLatin1(defaultCallbackScheme));
}

QString callbackScheme() {
    // Looked up on the first call, then reused.
    static const QString scheme = callbackScheme(BundleInfo::main());
    return scheme;
}

QUrl callbackURL() {
    return QUrl(callbackScheme() + QStringLiteral("://callback"));
}

}  // namespace nemora::GitHubConfig
