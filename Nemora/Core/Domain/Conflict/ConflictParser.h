#pragma once

#include "Core/Domain/Conflict/ConflictParseResult.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nemora {

// Reads a conflicted working file into plain lines and conflict blocks and
// locates every block in the ours and theirs versions, so the side panes can
// show each block where it sits in its version. Blocks are the diff3 kind:
// "<<<<<<<" ours "|||||||" base "=======" theirs ">>>>>>>", each marker
// exactly seven characters, alone on its line or followed by one space and a
// label. Stateless; safe from any thread.
class ConflictParser {
public:
    // Throws std::filesystem::filesystem_error naming the file when it cannot
    // be read (missing, or not a regular file: a link is never followed, a
    // named pipe never waited on) or is not UTF-8 text, and ConflictParseError
    // for a block that never closes.
    static ConflictParseResult parseAndBuild(const std::filesystem::path& file, std::string_view oursContent,
                                             std::string_view theirsContent);

    // The same on the working file's text already read.
    static ConflictParseResult parseText(std::string text, std::string_view oursContent, std::string_view theirsContent);

    // The conflict editor's line rule: split at every "\n" and drop one "\r"
    // at the end of each piece. A text ending in "\n" gives a last, empty
    // line; the empty text gives one empty line.
    static std::vector<std::string> splitLines(std::string_view text);
};

}  // namespace nemora
