#pragma once

#include "Core/Utilities/IndexRange.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace nemora {

// One side's change to the whole file since the common base, as a compact
// unified diff for the prompt. Changes that fall inside one of that side's
// conflict blocks are shown only as a placeholder: the block itself is sent
// in full further down. Pure; safe from any thread.
class SideChangeDescription {
public:
    SideChangeDescription() = delete;

    enum class Kind { unchanged, removed, added };

    // One line of the comparison. Numbers are 1-based: a removed line's
    // `sideLine` is the side line that follows it, an added line's
    // `baseLine` the base line it was inserted before.
    struct Operation {
        Kind kind = Kind::unchanged;
        std::string text;
        int baseLine = 0;
        int sideLine = 0;

        friend bool operator==(const Operation&, const Operation&) = default;
    };

    // One conflict block of the side: its number in the prompt and its lines
    // in the side's version of the file (from 0).
    struct Block {
        int number = 0;
        IndexRange lines;

        friend bool operator==(const Block&, const Block&) = default;
    };

    // None when the side equals the base. Cut after `maxCharacters` characters.
    static std::optional<std::string> render(const std::string& base, const std::string& side, int contextLines,
                                             std::size_t maxCharacters, const std::vector<Block>& excluding);

    // A minimal line difference; within each changed region the removed
    // lines come before the added ones.
    static std::vector<Operation> operations(const std::vector<std::string>& base,
                                             const std::vector<std::string>& side);

    // The maximal runs of changed operations, in order.
    static std::vector<IndexRange> changedRuns(const std::vector<Operation>& operations);

    // The first block holding every line the run adds, or, for a run that
    // only removes, the first empty block at the place of the removal.
    static std::optional<Block> block(IndexRange run, const std::vector<Operation>& operations,
                                      const std::vector<Block>& blocks);

    // The diff's lines: "@@ -base +side @@" headers, context, changes, and one
    // placeholder line per run that a block covers.
    static std::vector<std::string> hunks(const std::vector<Operation>& operations, int contextLines,
                                          const std::vector<Block>& excluding);
};

}  // namespace nemora
