#include "Core/Domain/Conflict/ConflictParser.h"

#include "Core/Domain/Conflict/ConflictParseError.h"
#include <base/WholeFile.h>
#include <kelvane/Extensions/StringExtensions.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_map>

namespace nemora {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view openingMarker = "<<<<<<<";
constexpr std::string_view baseMarker = "|||||||";
constexpr std::string_view separatorMarker = "=======";
constexpr std::string_view closingMarker = ">>>>>>>";

// Plain lines on each side of a block used to place it.
constexpr int contextLimit = 12;

using Lines = std::vector<std::string_view>;
// Line text -> the ascending indexes where it occurs.
using LineIndex = std::unordered_map<std::string_view, std::vector<int>>;

enum class ContextEdge {
    before,  // match the last lines of a context
    after,   // match the first lines
};

Lines splitLineViews(std::string_view text) {
    Lines lines = kelvane::splitKeepingEmpty(text, '\n');
    for (auto& line : lines) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    return lines;
}

LineIndex buildLineIndex(const Lines& lines) {
    LineIndex index;
    index.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) index[lines[i]].push_back(static_cast<int>(i));
    return index;
}

int lineCount(const Lines& lines) { return static_cast<int>(lines.size()); }

bool isMarker(std::string_view line, std::string_view marker) {
    if (!line.starts_with(marker)) return false;
    return line.size() == marker.size() || line[marker.size()] == ' ';
}

bool isAnyMarker(std::string_view line) {
    return isMarker(line, openingMarker) || isMarker(line, baseMarker) || isMarker(line, separatorMarker) ||
           isMarker(line, closingMarker);
}

std::string markerLabel(std::string_view line, std::string_view marker) {
    if (line.size() <= marker.size()) return {};
    return std::string(line.substr(marker.size() + 1));
}

// The plain lines just above `position` (in file order), stopping at a marker
// line, the top of the file or the limit.
Lines contextBefore(const Lines& lines, int position, int limit) {
    Lines context;
    for (int i = position - 1; i >= 0 && lineCount(context) < limit; --i) {
        if (isAnyMarker(lines[static_cast<std::size_t>(i)])) break;
        context.push_back(lines[static_cast<std::size_t>(i)]);
    }
    std::reverse(context.begin(), context.end());
    return context;
}

// The plain lines just below `position`, the same way downwards.
Lines contextAfter(const Lines& lines, int position, int limit) {
    Lines context;
    for (int i = position + 1; i < lineCount(lines) && lineCount(context) < limit; ++i) {
        if (isAnyMarker(lines[static_cast<std::size_t>(i)])) break;
        context.push_back(lines[static_cast<std::size_t>(i)]);
    }
    return context;
}

const std::vector<int>* occurrences(const LineIndex& index, std::string_view line) {
    auto found = index.find(line);
    return found == index.end() ? nullptr : &found->second;
}

// Every place in `side` where `block` occurs whole, in ascending order.
std::vector<IndexRange> findLineRanges(const Lines& block, const Lines& side, const LineIndex& index) {
    std::vector<IndexRange> ranges;
    const int length = lineCount(block);
    if (block.empty() || lineCount(side) < length) return ranges;
    const auto* starts = occurrences(index, block.front());
    if (!starts) return ranges;
    for (int start : *starts) {
        if (start + length > lineCount(side)) break;
        bool matches = true;
        for (int offset = 1; offset < length && matches; ++offset) {
            matches = side[static_cast<std::size_t>(start + offset)] == block[static_cast<std::size_t>(offset)];
        }
        if (matches) ranges.push_back({start, start + length});
    }
    return ranges;
}

// How many context lines the candidate's surroundings repeat, counted
// outwards from the candidate on each side until the first difference.
int contextScore(IndexRange candidate, const Lines& side, const Lines& preceding, const Lines& following) {
    int score = 0;
    for (int i = candidate.lowerBound - 1, j = lineCount(preceding) - 1;
         i >= 0 && j >= 0 && side[static_cast<std::size_t>(i)] == preceding[static_cast<std::size_t>(j)]; --i, --j) {
        ++score;
    }
    for (int i = candidate.upperBound, j = 0; i < lineCount(side) && j < lineCount(following) &&
                                              side[static_cast<std::size_t>(i)] == following[static_cast<std::size_t>(j)];
         ++i, ++j) {
        ++score;
    }
    return score;
}

// The best place of a block: most context matched, then nearest to `near`,
// then the earlier one. The empty range at 0 when the block is not found.
IndexRange findLineRange(const Lines& block, const Lines& side, const LineIndex& index, const Lines& preceding,
                         const Lines& following, int near) {
    std::optional<IndexRange> best;
    int bestScore = -1, bestDistance = 0;
    for (const IndexRange& candidate : findLineRanges(block, side, index)) {
        const int score = contextScore(candidate, side, preceding, following);
        const int distance = std::abs(candidate.lowerBound - near);
        if (!best || score > bestScore || (score == bestScore && distance < bestDistance)) {
            best = candidate;
            bestScore = score;
            bestDistance = distance;
        }
    }
    return best.value_or(IndexRange{0, 0});
}

// The longest run of context lines next to the block (the context's last
// lines for `before`, its first for `after`) that occurs in `side`; of its
// places the one nearest to `reference`, the earlier on a tie.
//
// A place where n lines next to the block match also matches n - 1 of them,
// so one pass over the places of the line touching the block, each extended
// as far as it matches, finds the longest run and all its places at once.
std::optional<IndexRange> closestContextRange(const Lines& context, ContextEdge edge, const Lines& side,
                                              const LineIndex& index, int reference) {
    if (context.empty()) return std::nullopt;
    const int contextLength = lineCount(context);
    const int sideLength = lineCount(side);
    const bool before = edge == ContextEdge::before;
    const auto* touching = occurrences(index, before ? context.back() : context.front());
    if (!touching) return std::nullopt;

    int longest = 0;
    std::optional<IndexRange> best;
    int bestDistance = 0;
    for (int position : *touching) {
        int matched = 1;
        if (before) {
            // `position` holds the context's last line; extend upwards.
            while (matched < contextLength && position - matched >= 0 &&
                   side[static_cast<std::size_t>(position - matched)] ==
                       context[static_cast<std::size_t>(contextLength - 1 - matched)]) {
                ++matched;
            }
        } else {
            while (matched < contextLength && position + matched < sideLength &&
                   side[static_cast<std::size_t>(position + matched)] == context[static_cast<std::size_t>(matched)]) {
                ++matched;
            }
        }
        if (matched < longest) continue;
        const IndexRange range = before ? IndexRange{position + 1 - matched, position + 1}
                                        : IndexRange{position, position + matched};
        const int distance = std::abs(range.lowerBound - reference);
        if (matched > longest || distance < bestDistance) {
            longest = matched;
            best = range;
            bestDistance = distance;
        }
    }
    return best;
}

// Where an empty section sits in `side`: just before the place of the
// following context or just after the preceding one, whichever is nearer to
// `reference` (the following one on a tie); `fallback` when neither occurs.
int resolveEmptyAnchor(const Lines& side, const LineIndex& index, const Lines& preceding, const Lines& following,
                       int reference, int fallback) {
    std::vector<int> candidates;
    if (auto range = closestContextRange(following, ContextEdge::after, side, index, reference)) {
        candidates.push_back(range->lowerBound);
    }
    if (auto range = closestContextRange(preceding, ContextEdge::before, side, index, reference)) {
        candidates.push_back(range->upperBound);
    }
    if (candidates.empty()) return std::clamp(fallback, 0, lineCount(side));
    int best = candidates.front();
    for (int candidate : candidates) {
        if (std::abs(candidate - reference) < std::abs(best - reference)) best = candidate;
    }
    return best;
}

// Moves a side's cursor past the first occurrence, at or after it, of a plain
// line of the working file.
void advanceCursor(int& cursor, std::string_view sharedLine, const LineIndex& index) {
    const auto* places = occurrences(index, sharedLine);
    if (!places) return;
    auto found = std::lower_bound(places->begin(), places->end(), cursor);
    if (found != places->end()) cursor = *found + 1;
}

std::string joined(const Lines& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

std::vector<std::string> copied(const Lines& lines) { return {lines.begin(), lines.end()}; }

struct SideVersion {
    Lines lines;
    LineIndex index;
    int cursor = 0;  // just past the last position matched so far
};

struct ScanResult {
    std::vector<FileSegment> segments;
    std::vector<ConflictHunk> hunks;
};

struct Block {
    int openingLine = 0;
    int closingLine = 0;
    std::string oursLabel, theirsLabel;
    std::optional<std::string> baseLabel;
    Lines ours, base, theirs;
};

// Reads one block from its opening line; throws when it never closes.
Block readBlock(const Lines& lines, int opening) {
    enum class Section { ours, base, theirs };
    Block block;
    block.openingLine = opening;
    block.oursLabel = markerLabel(lines[static_cast<std::size_t>(opening)], openingMarker);
    Section section = Section::ours;
    for (int i = opening + 1; i < lineCount(lines); ++i) {
        const std::string_view line = lines[static_cast<std::size_t>(i)];
        switch (section) {
        case Section::ours:
            if (isMarker(line, baseMarker)) {
                block.baseLabel = markerLabel(line, baseMarker);
                section = Section::base;
            } else if (isMarker(line, separatorMarker)) {
                section = Section::theirs;
            } else {
                block.ours.push_back(line);
            }
            break;
        case Section::base:
            if (isMarker(line, separatorMarker)) {
                section = Section::theirs;
            } else {
                block.base.push_back(line);
            }
            break;
        case Section::theirs:
            if (isMarker(line, closingMarker)) {
                block.theirsLabel = markerLabel(line, closingMarker);
                block.closingLine = i;
                return block;
            }
            block.theirs.push_back(line);
            break;
        }
    }
    throw ConflictParseError::unterminatedConflict(opening + 1);
}

ConflictHunk locate(const Block& block, const Lines& file, SideVersion& ours, SideVersion& theirs, int id) {
    const Lines preceding = contextBefore(file, block.openingLine, contextLimit);
    const Lines following = contextAfter(file, block.closingLine, contextLimit);

    ConflictHunk hunk;
    hunk.id = id;
    hunk.ours = joined(block.ours);
    hunk.theirs = joined(block.theirs);
    hunk.base = joined(block.base);
    hunk.oursLineTexts = copied(block.ours);
    hunk.theirsLineTexts = copied(block.theirs);
    hunk.baseLineTexts = copied(block.base);
    hunk.oursLabel = block.oursLabel;
    hunk.theirsLabel = block.theirsLabel;
    hunk.baseLabel = block.baseLabel;

    const IndexRange oursFound = findLineRange(block.ours, ours.lines, ours.index, preceding, following, ours.cursor);
    const IndexRange theirsFound =
        findLineRange(block.theirs, theirs.lines, theirs.index, preceding, following, theirs.cursor);

    // An empty section is placed by its context, measured against where the
    // other side's lines were found.
    if (block.ours.empty()) {
        const int reference = theirsFound.isEmpty() ? ours.cursor : theirsFound.lowerBound;
        hunk.oursAnchor = resolveEmptyAnchor(ours.lines, ours.index, preceding, following, reference, ours.cursor);
        hunk.oursLineRange = {hunk.oursAnchor, hunk.oursAnchor};
    } else {
        hunk.oursLineRange = oursFound;
        hunk.oursAnchor = oursFound.lowerBound;
    }
    if (block.theirs.empty()) {
        const int reference = oursFound.isEmpty() ? theirs.cursor : oursFound.lowerBound;
        hunk.theirsAnchor =
            resolveEmptyAnchor(theirs.lines, theirs.index, preceding, following, reference, theirs.cursor);
        hunk.theirsLineRange = {hunk.theirsAnchor, hunk.theirsAnchor};
    } else {
        hunk.theirsLineRange = theirsFound;
        hunk.theirsAnchor = theirsFound.lowerBound;
    }

    ours.cursor = hunk.oursLineRange.isEmpty() ? hunk.oursAnchor : hunk.oursLineRange.upperBound;
    theirs.cursor = hunk.theirsLineRange.isEmpty() ? hunk.theirsAnchor : hunk.theirsLineRange.upperBound;
    return hunk;
}

ScanResult parseMarkers(const Lines& file, SideVersion& ours, SideVersion& theirs) {
    ScanResult result;
    result.segments.reserve(file.size());
    for (int i = 0; i < lineCount(file);) {
        const std::string_view line = file[static_cast<std::size_t>(i)];
        if (!isMarker(line, openingMarker)) {
            result.segments.push_back(FileSegment::line(std::string(line)));
            advanceCursor(ours.cursor, line, ours.index);
            advanceCursor(theirs.cursor, line, theirs.index);
            ++i;
            continue;
        }
        const Block block = readBlock(file, i);
        const int id = static_cast<int>(result.hunks.size());
        result.hunks.push_back(locate(block, file, ours, theirs, id));
        result.segments.push_back(FileSegment::conflict(id));
        i = block.closingLine + 1;
    }
    return result;
}

// The conflicted file as it is in the working tree: a link there is refused,
// never followed, and a pipe put in its place never blocks.
std::string readFile(const fs::path& file) {
    auto contents = base::WholeFile::read(file, base::WholeFile::Link::refuse);
    if (!contents) {
        throw fs::filesystem_error("cannot read the conflicted file", file,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    }
    return std::move(contents->bytes);
}

}  // namespace

std::vector<std::string> ConflictParser::splitLines(std::string_view text) { return copied(splitLineViews(text)); }

ConflictParseResult ConflictParser::parseAndBuild(const fs::path& file, std::string_view oursContent,
                                                  std::string_view theirsContent) {
    std::string text = readFile(file);
    if (!kelvane::isValidUTF8(text)) {
        throw fs::filesystem_error("the conflicted file is not UTF-8 text", file,
                                   std::make_error_code(std::errc::illegal_byte_sequence));
    }
    return parseText(std::move(text), oursContent, theirsContent);
}

ConflictParseResult ConflictParser::parseText(std::string text, std::string_view oursContent,
                                              std::string_view theirsContent) {
    if (text.find(openingMarker) == std::string::npos) return ConflictParseResult::autoResolve(std::move(text));

    const Lines file = splitLineViews(text);
    SideVersion ours{splitLineViews(oursContent), {}, 0};
    SideVersion theirs{splitLineViews(theirsContent), {}, 0};
    ours.index = buildLineIndex(ours.lines);
    theirs.index = buildLineIndex(theirs.lines);

    ScanResult scan = parseMarkers(file, ours, theirs);
    if (scan.hunks.empty()) return ConflictParseResult::autoResolve(std::move(text));

    ParsedConflictDocument document;
    document.hunkByID.reserve(scan.hunks.size());
    for (const ConflictHunk& hunk : scan.hunks) {
        document.hunkByID.insertOrAssign(hunk.id, hunk);
        for (int i = hunk.oursLineRange.lowerBound; i < hunk.oursLineRange.upperBound; ++i) {
            document.oursLineToHunkIndex[i] = hunk.id;
        }
        for (int i = hunk.theirsLineRange.lowerBound; i < hunk.theirsLineRange.upperBound; ++i) {
            document.theirsLineToHunkIndex[i] = hunk.id;
        }
    }
    document.fileSegments = std::move(scan.segments);
    document.hunks = std::move(scan.hunks);
    document.oursLines = copied(ours.lines);
    document.theirsLines = copied(theirs.lines);
    document.lineEnding = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    return ConflictParseResult::parsed(std::move(document));
}

}  // namespace nemora
