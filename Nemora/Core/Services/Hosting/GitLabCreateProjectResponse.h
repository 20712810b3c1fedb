#pragma once

#include "Core/Services/Hosting/CreateRepoResponse.h"

namespace nemora {

// A newly created GitLab project: its clone address ("http_url_to_repo").
struct GitLabCreateProjectResponse {
    QString cloneURL;
    CreateRepoResponse asCreateRepoResponse() const { return CreateRepoResponse{cloneURL}; }
};

void from_json(const nlohmann::json& json, GitLabCreateProjectResponse& response);

}  // namespace nemora
