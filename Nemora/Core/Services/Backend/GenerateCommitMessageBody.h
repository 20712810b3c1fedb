#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace nemora {

// The body of a commit-message request: {"system", "prompt"}.
struct GenerateCommitMessageBody {
    std::string system;
    std::string prompt;

    friend bool operator==(const GenerateCommitMessageBody&, const GenerateCommitMessageBody&) = default;
};

void to_json(nlohmann::json& json, const GenerateCommitMessageBody& body);

}  // namespace nemora
