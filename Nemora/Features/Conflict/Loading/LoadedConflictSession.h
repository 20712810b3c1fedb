#pragma once

#include "Core/Domain/Conflict/ParsedConflictDocument.h"
#include "Core/Domain/Conflict/SidePair.h"
#include "Features/Conflict/Loading/ConflictSideOrigin.h"

#include <kelvane/Models/ConflictOperation.h>

#include <optional>
#include <string>

namespace nemora {

// Everything loaded for one conflicted file, as it was when loaded: it is not
// refreshed when the repository changes; load the file again for that.
struct LoadedConflictSession {
    std::string filePath;  // relative to the working-tree root
    SidePair<ConflictSideOrigin> origins;
    std::optional<kelvane::ConflictOperation> currentOperation;  // none while a stash is applied
    ParsedConflictDocument document;
    // The working file's bytes the document was parsed from: a write of the
    // resolution replaces the file only while it still holds them.
    std::string workingText;
    // The incoming commit's own change to the file (rebase and cherry-pick).
    std::optional<std::string> incomingChangeDescription;
    // Each side's change against the base, outside its conflict blocks.
    SidePair<std::optional<std::string>> sideChangeDescriptions;
    // Each side's recent commits touching the file.
    SidePair<std::optional<std::string>> sideHistories;

    friend bool operator==(const LoadedConflictSession&, const LoadedConflictSession&) = default;
};

}  // namespace nemora
