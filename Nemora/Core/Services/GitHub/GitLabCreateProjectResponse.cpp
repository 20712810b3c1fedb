/*
 * Takes the HTTP clone address from GitLab's own field, so callers need not know its name.
 */
#include "Core/Services/GitHub/GitLabCreateProjectResponse.h"

#include "Core/Services/GitHub/ProviderJSON.h"

namespace nemora {

void from_json(const nlohmann::json& json, GitLabCreateProjectResponse& response) {
    response.cloneURL = ProviderJSON::requiredString(json, "http_url_to_repo");
}

}  // namespace nemora
