#pragma once

#include "Core/Domain/Conflict/ConflictSide.h"
#include "Core/Utilities/IndexRange.h"

#include <optional>
#include <string>
#include <vector>

namespace nemora {

// One conflict block of a working file, located in the ours and theirs
// versions. A side whose section has lines and was found there has the range
// it was found at, starting at its anchor; an empty section has an empty
// range at its anchor; a section that was not found has the empty range at 0.
struct ConflictHunk {
    int id = 0;  // position of the block in the file, from 0
    std::string ours;    // the section's lines joined with "\n"
    std::string theirs;
    std::string base;
    IndexRange oursLineRange;
    IndexRange theirsLineRange;
    int oursAnchor = 0;
    int theirsAnchor = 0;
    std::vector<std::string> oursLineTexts;
    std::vector<std::string> theirsLineTexts;
    std::vector<std::string> baseLineTexts;
    std::string oursLabel;    // after the opening marker; empty when none
    std::string theirsLabel;  // after the closing marker; empty when none
    std::optional<std::string> baseLabel;  // none without a base marker

    bool hasBaseSection() const { return baseLabel.has_value() || !baseLineTexts.empty(); }
    const std::vector<std::string>& lineTexts(ConflictSide side) const {
        return side == ConflictSide::ours ? oursLineTexts : theirsLineTexts;
    }
    IndexRange lineRange(ConflictSide side) const { return side == ConflictSide::ours ? oursLineRange : theirsLineRange; }
    int anchor(ConflictSide side) const { return side == ConflictSide::ours ? oursAnchor : theirsAnchor; }
    bool isEmpty(ConflictSide side) const { return lineTexts(side).empty(); }

    friend bool operator==(const ConflictHunk&, const ConflictHunk&) = default;
};

}  // namespace nemora
