#pragma once

#include "Core/Services/Hosting/GitHubUser.h"

namespace nemora {

// GitLab's current user; "username" is required.
struct GitLabUser {
    QString username;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> avatarUrl;
    std::optional<QDateTime> createdAt;

    // Field for field, the user name becoming the login.
    GitHubUser asGitHubUser() const;
    bool operator==(const GitLabUser&) const = default;
};

void from_json(const nlohmann::json& json, GitLabUser& user);

}  // namespace nemora
