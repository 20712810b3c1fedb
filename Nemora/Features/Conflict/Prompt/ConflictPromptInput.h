#pragma once

#include "Core/Domain/Conflict/ConflictHunk.h"
#include "Core/Domain/Conflict/SidePair.h"
#include "Features/Conflict/Prompt/HunkContext.h"

#include <kelvane/Models/ConflictOperation.h>

#include <optional>
#include <string>
#include <vector>

namespace nemora {

// Everything the model is told about one conflicted file.
struct ConflictPromptInput {
    std::vector<ConflictHunk> hunks;
    std::optional<std::string> oursBranch;
    std::optional<std::string> theirsBranch;
    std::string filePath;
    std::optional<kelvane::ConflictOperation> operation;  // none while a stash is applied
    std::vector<HunkContext> hunkContext;                  // one entry per hunk, may be shorter
    std::optional<std::string> fileSkeleton;
    std::optional<std::string> incomingChange;
    SidePair<std::optional<std::string>> sideChanges;
    SidePair<std::optional<std::string>> sideHistories;

    friend bool operator==(const ConflictPromptInput&, const ConflictPromptInput&) = default;
};

}  // namespace nemora
