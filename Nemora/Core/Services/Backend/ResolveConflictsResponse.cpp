/*
 * Decodes the backend's conflict answer through the strictJSON readers, from the outer object down
 * to each resolution and its outside edits. The first value that fails a check throws and ends the
 * decoding; no entry is skipped.
 */
#include "Core/Services/Backend/ResolveConflictsResponse.h"

#include "Core/Services/Backend/StrictJSON.h"

#include <limits>
#include <stdexcept>

namespace nemora {

namespace {

ResolveConflictsResponse::OutsideEdit outsideEdit(const nlohmann::json& json) {
    const nlohmann::json& object = strictJSON::object(json);
    return {strictJSON::requiredString(object, "find"), strictJSON::requiredString(object, "replace")};
}

ResolveConflictsResponse::Resolution resolution(const nlohmann::json& json) {
    const nlohmann::json& object = strictJSON::object(json);
    ResolveConflictsResponse::Resolution result;
    const long long number = strictJSON::requiredInteger(object, "conflictNumber");
    // The reader accepts the full long long range, so the check must precede the cast: 2147483648
    // would otherwise turn into a negative conflict number.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        throw std::runtime_error("\"conflictNumber\" is out of range");
    }
    result.conflictNumber = static_cast<int>(number);
    result.resolvedCode = strictJSON::requiredString(object, "resolvedCode");
    result.explanation = strictJSON::requiredString(object, "explanation");
    result.confidence = strictJSON::requiredNumber(object, "confidence");
    // A null pointer stands for an absent or null key and leaves the list empty; an entry that is
    // not an object still throws.
    if (const nlohmann::json* edits = strictJSON::optionalArray(object, "outsideEdits")) {
        for (const nlohmann::json& edit : *edits) result.outsideEdits.push_back(outsideEdit(edit));
    }
    return result;
}

}  // namespace

void from_json(const nlohmann::json& json, ResolveConflictsResponse& response) {
    const nlohmann::json& object = strictJSON::object(json);
    // Clearing first keeps old entries out of a reused response. After a throw it holds the
    // entries decoded before the bad one.
    response.resolutions.clear();
    for (const nlohmann::json& entry : strictJSON::requiredArray(object, "resolutions")) {
        response.resolutions.push_back(resolution(entry));
    }
}

}  // namespace nemora
