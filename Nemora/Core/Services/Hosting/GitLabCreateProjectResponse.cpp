/*
 * Reads the clone address from GitLab's answer to a project creation; an answer without it throws
 * instead of leaving an empty address.
 */
#include "Core/Services/Hosting/GitLabCreateProjectResponse.h"

#include "Core/Services/Hosting/ProviderJSON.h"

namespace nemora {

void from_json(const nlohmann::json& json, GitLabCreateProjectResponse& response) {
    response.cloneURL = ProviderJSON::requiredString(json, "http_url_to_repo");
}

}  // namespace nemora
