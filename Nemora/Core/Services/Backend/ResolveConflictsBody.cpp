/*
 * Writes a conflict-resolution body as a JSON object keyed by its field names.
 */
#include "Core/Services/Backend/ResolveConflictsBody.h"

namespace nemora {

void to_json(nlohmann::json& json, const ResolveConflictsBody& body) {
    json = nlohmann::json{{"system", body.system}, {"prompt", body.prompt}, {"conflictNumbers", body.conflictNumbers}};
}

}  // namespace nemora
