/*
 * Writes the two request strings into a JSON object, replacing json's previous content.
 */
#include "Core/Services/Backend/GenerateCommitMessageBody.h"

namespace nemora {

void to_json(nlohmann::json& json, const GenerateCommitMessageBody& body) {
    json = nlohmann::json{{"system", body.system}, {"prompt", body.prompt}};
}

}  // namespace nemora
