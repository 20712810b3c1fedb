#pragma once

#include "Core/Domain/Conflict/ConflictHunkResolution.h"
#include "Core/Domain/Conflict/ConflictOutsideEdit.h"
#include "Core/Domain/Conflict/ParsedConflictDocument.h"

#include <optional>
#include <string>
#include <vector>

namespace nemora {

// Applies suggested resolutions to a conflicted file. Only confident
// resolutions are applied, and their edits outside the blocks go in all
// together or not at all. Pure; safe from any thread.
class ConflictResolutionApplier {
public:
    ConflictResolutionApplier() = delete;

    // The file with the applied resolutions in place of their blocks; every
    // other block keeps its markers. `allResolved` only when every block had
    // an applied resolution.
    static ParsedConflictDocument::Rendered applying(const ParsedConflictDocument& document,
                                                     const std::vector<ConflictHunkResolution>& resolutions);

    // The confident resolutions; when their outside edits cannot all be
    // applied together, only those without outside edits.
    static std::vector<ConflictHunkResolution> appliedResolutions(
        const ParsedConflictDocument& document, const std::vector<ConflictHunkResolution>& resolutions);

    // The document with the edits made one after another to the text outside
    // the blocks. None when an edit's find text is empty or does not occur
    // exactly once when its turn comes, or when the edits remove or repeat a
    // block.
    static std::optional<ParsedConflictDocument> applyingOutsideEdits(const ParsedConflictDocument& document,
                                                                      const std::vector<ConflictOutsideEdit>& edits);

    // Whether the edit's find text occurs exactly once outside the blocks.
    static bool canApply(const ParsedConflictDocument& document, const ConflictOutsideEdit& edit);

private:
    struct Plan {
        std::vector<ConflictHunkResolution> applied;
        std::optional<ParsedConflictDocument> edited;  // none: render the document as it is
    };
    static Plan plan(const ParsedConflictDocument& document, const std::vector<ConflictHunkResolution>& resolutions);

    // The file's lines with one placeholder line per block.
    static std::string stableText(const ParsedConflictDocument& document);
    static std::string placeholder(int hunkIndex);
};

}  // namespace nemora
