#pragma once

#include "Features/Conflict/Prompt/ConflictPromptInput.h"

#include <kelvane/Models/ConflictOperation.h>

#include <optional>
#include <string>

namespace nemora {

// The prompt of a conflict-resolution request. The blocks are numbered 1 to
// n in the given order, the numbers the answers refer to, and their markers
// carry the branch names, never the labels git wrote into the file. Pure.
class ConflictPromptBuilder {
public:
    ConflictPromptBuilder() = delete;

    static std::string buildPrompt(const ConflictPromptInput& input);

    // Says which side is the user's own work for the operation in progress.
    static std::string operationLine(std::optional<kelvane::ConflictOperation> operation);
};

}  // namespace nemora
