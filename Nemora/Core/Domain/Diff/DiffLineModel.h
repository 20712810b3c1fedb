#pragma once

#include "Core/Domain/Diff/DiffColorRole.h"
#include "Core/Domain/Diff/DiffStyledText.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nemora {

// One display row of a diff pane: the line's number in the old and in the
// new version of the file (none where that version lacks the line), its
// prefix, colours and text, and where it sits in its hunk.
struct DiffLineModel {
    std::optional<std::int64_t> oldNum;
    std::optional<std::int64_t> newNum;
    std::string prefix;
    DiffColorRole prefixColor = DiffColorRole::clear;
    DiffStyledTextRef text = DiffStyledText::empty();
    std::optional<DiffColorRole> rowBackground;
    // The filler beside a line that only one side of a split pair has.
    bool isPlaceholder = false;
    // Index of the line in its hunk's lines; none for placeholders.
    std::optional<std::int64_t> hunkLineIndex;

    static DiffLineModel makePlaceholder();

    // Placeholders are all equal. Texts compare by object: rows rendered from
    // the same cached text are equal, a rebuilt text is a change.
    friend bool operator==(const DiffLineModel& a, const DiffLineModel& b);
};

}  // namespace nemora
