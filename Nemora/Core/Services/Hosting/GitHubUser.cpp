/*
 * Fills a user from a provider's JSON answer. The required login is read first, so an answer
 * without it throws before the other fields are touched.
 */
#include "Core/Services/Hosting/GitHubUser.h"

#include "Core/Services/Hosting/ProviderJSON.h"

namespace nemora {

void from_json(const nlohmann::json& json, GitHubUser& user) {
    user.login = ProviderJSON::requiredString(json, "login");
    user.name = ProviderJSON::optionalString(json, "name");
    user.email = ProviderJSON::optionalString(json, "email");
    user.avatarUrl = ProviderJSON::optionalString(json, "avatar_url");
    user.createdAt = ProviderJSON::optionalDate(json, "created_at");
}

}  // namespace nemora
