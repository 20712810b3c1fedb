#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace nemora {

// Decides which opened addresses reach the sign-in. Any local program can
// open an address of our scheme, so only the exact scheme passes: QUrl
// lower-cases schemes, which is why the raw text is checked first.
class CallbackURLFilter {
public:
    // The address when `text` starts with exactly `scheme` and ":" and parses
    // strictly; nothing otherwise (no scheme, another or case-changed scheme).
    static std::optional<QUrl> accept(const QString& text, const QString& scheme);
};

}  // namespace nemora
