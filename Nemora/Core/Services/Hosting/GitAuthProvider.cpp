/*
 * Maps each provider to its fixed texts. A value outside the enum falls past the switch and gives
 * an empty string.
 */
#include "Core/Services/Hosting/GitAuthProvider.h"

namespace nemora {

QString displayName(GitAuthProvider provider) {
    switch (provider) {
    case GitAuthProvider::github: return QStringLiteral("GitHub");
    case GitAuthProvider::gitlab: return QStringLiteral("GitLab");
    }
    return {};
}

// Bare and in lower case, the form QUrl::host gives, so the two compare directly.
QString host(GitAuthProvider provider) {
    switch (provider) {
    case GitAuthProvider::github: return QStringLiteral("github.com");
    case GitAuthProvider::gitlab: return QStringLiteral("gitlab.com");
    }
    return {};
}

// Scopes are separated by spaces, as OAuth defines the scope parameter.
QString oauthScopes(GitAuthProvider provider) {
    switch (provider) {
    case GitAuthProvider::github: return QStringLiteral("repo workflow");
    case GitAuthProvider::gitlab: return QStringLiteral("read_user api");
    }
    return {};
}

}  // namespace nemora
