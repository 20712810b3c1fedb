#pragma once

#include <QString>
#include <QUrl>

namespace nemora {

class BuildInfo;

// The sign-in callback address: `<scheme>://callback`, the scheme being the
// information list's "NemoraCallbackScheme" ("nemora" without one). The
// desktop entry registers the scheme; the running instance receives the URL.
namespace GitHubConfig {

inline constexpr auto callbackSchemeInfoKey = "NemoraCallbackScheme";
inline constexpr auto defaultCallbackScheme = "nemora";

// The scheme of the bundled information list, read once.
QString callbackScheme();
QString callbackScheme(const BuildInfo& info);
QUrl callbackURL();
// A callback address fit for a log line: the names of its query and fragment
// items stay, every value (state, tokens) is masked.
QString redactedCallbackURL(const QUrl& url);

}  // namespace GitHubConfig

}  // namespace nemora
