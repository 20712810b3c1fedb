/*
 * Conversion hook that nlohmann::json finds by overload; it reads only the clone address.
 */
#include "Core/Services/GitHub/CreateRepoResponse.h"

#include "Core/Services/GitHub/ProviderJSON.h"

namespace nemora {

void from_json(const nlohmann::json& json, CreateRepoResponse& response) {
    response.cloneURL = ProviderJSON::requiredString(json, "clone_url");
}

}  // namespace nemora
