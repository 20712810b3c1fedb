/*
 * Reads the commit message by passing the value through strictJSON::object, then taking one
 * required and one optional string.
 */
#include "Core/Services/Backend/GenerateCommitMessageResponse.h"

#include "Core/Services/Backend/StrictJSON.h"

namespace nemora {

void from_json(const nlohmann::json& json, GenerateCommitMessageResponse& response) {
    const nlohmann::json& object = strictJSON::object(json);
    response.message = strictJSON::requiredString(object, "message");
    response.body = strictJSON::optionalString(object, "body");
}

}  // namespace nemora
