/*
 * Reads GitLab's user answer and converts it to the user type shared by both providers.
 */
#include "Core/Services/Hosting/GitLabUser.h"

#include "Core/Services/Hosting/ProviderJSON.h"

namespace nemora {

GitHubUser GitLabUser::asGitHubUser() const {
    // Filled by position: name, email and avatarUrl have the same type, so reordering the fields
    // of GitHubUser would still compile but mix them up.
    return GitHubUser{username, name, email, avatarUrl, createdAt};
}

void from_json(const nlohmann::json& json, GitLabUser& user) {
    user.username = ProviderJSON::requiredString(json, "username");
    user.name = ProviderJSON::optionalString(json, "name");
    user.email = ProviderJSON::optionalString(json, "email");
    user.avatarUrl = ProviderJSON::optionalString(json, "avatar_url");
    user.createdAt = ProviderJSON::optionalDate(json, "created_at");
}

}  // namespace nemora
