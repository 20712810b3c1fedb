#pragma once

#include "Core/Domain/Conflict/ParsedConflictDocument.h"
#include "Features/Conflict/Prompt/HunkContext.h"

#include <optional>
#include <string>
#include <vector>

namespace nemora {

// What the model is shown of a conflicted file besides the blocks
// themselves: the lines around each block and a shortened outline of the
// whole file. Pure; safe from any thread.
class ConflictDocumentContext {
public:
    ConflictDocumentContext() = delete;

    // One entry per conflict block, in file order: up to `lineCount` plain
    // lines before and after it. A neighbouring block ends the walk with its
    // marker line, which is then the entry farthest from the block.
    static std::vector<HunkContext> hunkContext(const ParsedConflictDocument& document, int lineCount);

    // The file's plain lines with one placeholder line per block. When it has
    // more than `maxLines` lines or `maxBytes` UTF-8 bytes, windows of
    // `windowLines` around the placeholders (then half, then a quarter, while
    // above 14 lines) are tried; none when no window fits in `maxBytes`.
    static std::optional<std::string> fileSkeleton(const ParsedConflictDocument& document, int maxLines,
                                                   int maxBytes, int windowLines);

    // The lines within `windowLines` of any index of `around`, overlapping
    // windows merged, every skipped range shown as one gap line. None when
    // either list is empty.
    static std::optional<std::string> windowedSkeleton(const std::vector<std::string>& lines, std::vector<int> around,
                                                       int windowLines);

    // The line standing for block `hunkIndex` (from 0) in another block's
    // context.
    static std::string neighbourMarker(int hunkIndex);
};

}  // namespace nemora
