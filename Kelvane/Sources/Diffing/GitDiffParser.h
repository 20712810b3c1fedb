#pragma once

#include "Diffing/DiffHunk.h"
#include "Diffing/Segment.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvane {

// Turns unified diff text (git diff, git show) into hunks, and marks inside
// each removed line directly followed by an added line the tokens that
// changed. Holds no state: safe to use from any thread at once.
//
// A hunk holds exactly the body lines its header announces: the header's
// counts decide where it ends, so removed lines reading "-- x" or added lines
// reading "++ x" stay in it, and text git prints between file sections (the
// commit message of "show -m") stays out. Headers whose counts cannot be read
// fall back to ending at the next hunk header.
class GitDiffParser {
public:
    // The hunks of the diff in order, word highlights included. Never fails:
    // text that is not a diff gives no hunks.
    std::vector<DiffHunk> parse(std::string_view diff) const;

    // The hunk header without git's context hint, plus one space:
    // "@@ -10,7 +10,8 @@ load()" gives "@@ -10,7 +10,8 @@ ".
    static std::string stripContextHint(std::string_view headerLine);

    // Pairs each removed line directly followed by an added line and gives
    // both their word segments; a pair with byte-identical texts in a hunk
    // without a no-newline marker becomes one unchanged line.
    static DiffHunk enhanceWithWordDiff(DiffHunk hunk);

    // The segments of both sides of a removed/added pair: leading white space
    // (never highlighted), then one segment per token, highlighted when a
    // shortest token edit script removes (old side) or inserts (new side) it.
    static std::pair<std::vector<Segment>, std::vector<Segment>> wordDiff(std::string_view oldText,
                                                                           std::string_view newText);

    // The word tokens of a text; see WordTokenizer.
    static std::vector<std::string> tokenize(std::string_view text);
};

}  // namespace kelvane
