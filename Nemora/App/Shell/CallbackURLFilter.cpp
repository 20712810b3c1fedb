/*
 * Passes an address only after a raw, case-sensitive prefix test and then a strict parse.
 */
#include "App/Shell/CallbackURLFilter.h"

namespace nemora {

std::optional<QUrl> CallbackURLFilter::accept(const QString& text, const QString& scheme) {
    // With an empty scheme the prefix would be a bare colon, so that is refused first.
    if (scheme.isEmpty() || !text.startsWith(scheme + QLatin1Char(':'), Qt::CaseSensitive)) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

}  // namespace nemora
