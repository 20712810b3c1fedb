/*
 * Conversion hook for nlohmann::json; other fields of the reply are ignored.
 */
#include "Core/Services/Hosting/CreateRepoResponse.h"

#include "Core/Services/Hosting/ProviderJSON.h"

namespace nemora {

void from_json(const nlohmann::json& json, CreateRepoResponse& response) {
    response.cloneURL = ProviderJSON::requiredString(json, "clone_url");
}

}  // namespace nemora
