#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace nemora {

// The backend's commit message: "message" (required), "body" (absent or null
// gives none). Other keys are ignored; a value of another JSON type fails.
struct GenerateCommitMessageResponse {
    std::string message;
    std::optional<std::string> body;

    friend bool operator==(const GenerateCommitMessageResponse&, const GenerateCommitMessageResponse&) = default;
};

void from_json(const nlohmann::json& json, GenerateCommitMessageResponse& response);

}  // namespace nemora
