#pragma once

#include "Core/Services/Analytics/RawValueEnum.h"

#include <QString>

#include <array>
#include <optional>

namespace nemora {

// The hosting providers an account can be signed in with.
enum class GitAuthProvider { github, gitlab };

inline constexpr std::array<GitAuthProvider, 2> allGitAuthProviders{GitAuthProvider::github, GitAuthProvider::gitlab};

// Raw values "github" and "gitlab" (rawValue, fromRawValue).
template <>
struct RawValues<GitAuthProvider> {
    static constexpr const char* values[] = {"github", "gitlab"};
};

// "GitHub" or "GitLab".
QString displayName(GitAuthProvider provider);
// The provider's public web host ("github.com", "gitlab.com").
QString host(GitAuthProvider provider);
// The OAuth scopes asked for at sign-in.
QString oauthScopes(GitAuthProvider provider);

}  // namespace nemora
