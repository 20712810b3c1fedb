#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace nemora {

// The body of a conflict-resolution request: {"system", "prompt",
// "conflictNumbers"}, the numbers 1 to n of the prompt's hunks.
struct ResolveConflictsBody {
    std::string system;
    std::string prompt;
    std::vector<int> conflictNumbers;

    friend bool operator==(const ResolveConflictsBody&, const ResolveConflictsBody&) = default;
};

void to_json(nlohmann::json& json, const ResolveConflictsBody& body);

}  // namespace nemora
