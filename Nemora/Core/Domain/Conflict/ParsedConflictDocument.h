#pragma once

#include "Core/Domain/Conflict/ConflictHunk.h"
#include "Core/Domain/Conflict/ConflictSide.h"
#include "Core/Domain/Conflict/FileSegment.h"
#include "Core/Domain/Conflict/HunkRendering.h"
#include <kelvane/Extensions/OrderedDictionary.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nemora {

// A conflicted working file as plain lines and conflict blocks, with every
// block located in the ours and theirs versions. An immutable value once
// built; a changed document is a new value.
struct ParsedConflictDocument {
    std::vector<FileSegment> fileSegments;
    std::vector<ConflictHunk> hunks;  // hunk i has the id i
    kelvane::OrderedDictionary<int, ConflictHunk> hunkByID;
    // Line index in a side version -> id of the hunk whose range covers it
    // (a later hunk wins where ranges overlap).
    std::unordered_map<int, int> oursLineToHunkIndex;
    std::unordered_map<int, int> theirsLineToHunkIndex;
    std::vector<std::string> oursLines;
    std::vector<std::string> theirsLines;
    std::string lineEnding = "\n";  // "\r\n" when the working file held any

    const std::vector<std::string>& lines(ConflictSide side) const {
        return side == ConflictSide::ours ? oursLines : theirsLines;
    }
    const std::unordered_map<int, int>& lineToHunkID(ConflictSide side) const {
        return side == ConflictSide::ours ? oursLineToHunkIndex : theirsLineToHunkIndex;
    }

    struct Rendered {
        std::string content;
        bool allResolved = true;  // no hunk was written back with its markers

        friend bool operator==(const Rendered&, const Rendered&) = default;
    };

    // The file text with each hunk written as `choose` says, lines joined with
    // `lineEnding`. `choose` is called once per hunk, in file order. A
    // segment naming no hunk (never made by the parser) throws
    // std::out_of_range.
    Rendered render(const std::function<HunkRendering(const ConflictHunk&)>& choose) const;

    friend bool operator==(const ParsedConflictDocument&, const ParsedConflictDocument&) = default;
};

}  // namespace nemora
