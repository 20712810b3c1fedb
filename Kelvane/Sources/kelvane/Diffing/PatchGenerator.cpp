#include <kelvane/Diffing/PatchGenerator.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace kelvane {

namespace {

using LineType = DiffLine::LineType;
using Side = DiffHunk::NoNewlineSide;

constexpr std::string_view markerLine = "\\ No newline at end of file\n";

std::optional<std::int64_t> readNumber(std::string_view& text) {
    std::size_t i = 0;
    std::int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (value > (std::numeric_limits<std::int64_t>::max() - 9) / 10) return std::nullopt;
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (i == 0) return std::nullopt;
    text.remove_prefix(i);
    return value;
}

bool consume(std::string_view& text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// Reads "start[,count]"; an omitted count is 1.
std::optional<std::pair<std::int64_t, std::int64_t>> readRange(std::string_view& text) {
    auto start = readNumber(text);
    if (!start) return std::nullopt;
    std::int64_t count = 1;
    if (consume(text, ",")) {
        auto number = readNumber(text);
        if (!number) return std::nullopt;
        count = *number;
    }
    return std::make_pair(*start, count);
}

// The start of the side a hunk produces when it is applied on its own at
// `start` of the side it applies to: git's own conventions for insertions
// (after line `start`) and deletions (the line before).
std::int64_t aloneStart(std::int64_t start, std::int64_t fromCount, std::int64_t toCount) {
    if (fromCount == 0) return start + 1;
    if (toCount == 0) return std::max<std::int64_t>(start - 1, 0);
    return start;
}

std::string rangeHeader(std::int64_t fromStart, std::int64_t fromCount, std::int64_t toStart, std::int64_t toCount) {
    return "@@ -" + std::to_string(fromStart) + "," + std::to_string(fromCount) + " +" + std::to_string(toStart) +
           "," + std::to_string(toCount) + " @@";
}

bool oldLacksNewline(const DiffHunk& hunk) {
    return hunk.hasNoNewlineAtEnd && hunk.noNewlineSide != Side::new_;
}

bool newLacksNewline(const DiffHunk& hunk) {
    return hunk.hasNoNewlineAtEnd && hunk.noNewlineSide != Side::old;
}

// Index of the last line on the old side (removed or unchanged) or on the new
// side (added or unchanged).
std::optional<std::size_t> lastOnSide(const DiffHunk& hunk, bool oldSide) {
    for (std::size_t i = hunk.lines.size(); i-- > 0;) {
        LineType type = hunk.lines[i].type;
        if (type == LineType::unchanged || type == (oldSide ? LineType::removed : LineType::added)) return i;
    }
    return std::nullopt;
}

// Each side that lacks its final newline gets the marker after its own last
// line; when both sides end in the same unchanged line it is written once.
std::vector<bool> markerAfter(const DiffHunk& hunk) {
    std::vector<bool> marks(hunk.lines.size(), false);
    if (oldLacksNewline(hunk)) {
        if (auto last = lastOnSide(hunk, true)) marks[*last] = true;
    }
    if (newLacksNewline(hunk)) {
        if (auto last = lastOnSide(hunk, false)) marks[*last] = true;
    }
    return marks;
}

void appendBody(std::string& out, const DiffHunk& hunk, bool reversed) {
    std::vector<bool> marks = markerAfter(hunk);
    for (std::size_t i = 0; i < hunk.lines.size(); ++i) {
        const DiffLine& line = hunk.lines[i];
        char prefix = ' ';
        if (line.type == LineType::added) prefix = reversed ? '-' : '+';
        if (line.type == LineType::removed) prefix = reversed ? '+' : '-';
        out += prefix;
        out += hunk.bytesOf(line);
        out += '\n';
        if (marks[i]) out += markerLine;
    }
}

// The forward header of a hunk applied after hunks that changed the line
// count by `delta`; a header that cannot be read is kept as it is.
std::string forwardHeader(const DiffHunk& hunk, std::int64_t& delta) {
    auto ranges = PatchGenerator::parseHunkHeader(hunk.header);
    if (!ranges) return hunk.header;
    std::int64_t start = aloneStart(ranges->oldStart, ranges->oldCount, ranges->newCount) + delta;
    delta += ranges->newCount - ranges->oldCount;
    return rangeHeader(ranges->oldStart, ranges->oldCount, start, ranges->newCount);
}

bool needsQuoting(std::string_view path) {
    return std::any_of(path.begin(), path.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f || c == '"' || c == '\\';
    });
}

// git's C-style quoting, which its patch reader undoes.
std::string quoted(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\v': out += "\\v"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default: {
                auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 || byte == 0x7f) {
                    char buffer[5];
                    std::snprintf(buffer, sizeof buffer, "\\%03o", byte);
                    out += buffer;
                } else {
                    out += c;
                }
            }
        }
    }
    return out + "\"";
}

struct PatchLine {
    std::size_t index;
    bool marker;
};

// A one-line patch's removed and added lines, and where it starts on the
// side git applies it to.
struct LinePatchPlan {
    std::int64_t start = 0;
    std::vector<PatchLine> pre, post;
};

// The two sides of a hunk as a one-line patch sees them: the source (the
// side git applies the patch to) and the target.
class PatchSides {
public:
    PatchSides(const DiffHunk& hunk, bool fromNewSide, std::optional<std::int64_t> shownLineNum)
        : hunk_(hunk),
          fromNewSide_(fromNewSide),
          numbers_(PatchGenerator::hunkLineNumbers(hunk)),
          shown_(shownLineNum),
          sourceNoNewline_(fromNewSide ? newLacksNewline(hunk) : oldLacksNewline(hunk)),
          targetNoNewline_(fromNewSide ? oldLacksNewline(hunk) : newLacksNewline(hunk)),
          sourceLast_(lastOnSide(hunk, !fromNewSide)),
          targetLast_(lastOnSide(hunk, fromNewSide)) {}

    bool fromNewSide() const { return fromNewSide_; }
    std::optional<std::int64_t> sourceNumber(std::size_t k) const {
        return fromNewSide_ ? numbers_[k].new_ : numbers_[k].old;
    }
    // The line's number on the source side, else the one shown, else 1.
    std::int64_t startAt(std::size_t k) const { return sourceNumber(k).value_or(shown_.value_or(1)); }
    std::optional<std::size_t> sourceLast() const { return sourceLast_; }
    bool isSourceLast(std::size_t k) const { return sourceLast_ && *sourceLast_ == k; }
    bool isTargetLast(std::size_t k) const { return targetLast_ && *targetLast_ == k; }
    // Whether line `k` ends its side without a newline.
    bool endsSourceWithoutNewline(std::size_t k) const { return sourceNoNewline_ && isSourceLast(k); }
    bool endsTargetWithoutNewline(std::size_t k) const { return targetNoNewline_ && isTargetLast(k); }
    const DiffHunk& hunk() const { return hunk_; }

private:
    const DiffHunk& hunk_;
    bool fromNewSide_;
    std::vector<PatchGenerator::LineNumbers> numbers_;
    std::optional<std::int64_t> shown_;
    bool sourceNoNewline_;
    bool targetNoNewline_;
    std::optional<std::size_t> sourceLast_;
    std::optional<std::size_t> targetLast_;
};

// A removed line and the added one that replaces it.
LinePatchPlan planSubstitution(const PatchSides& sides, std::pair<std::size_t, std::size_t> pair) {
    const std::size_t s = sides.fromNewSide() ? pair.second : pair.first;
    const std::size_t t = sides.fromNewSide() ? pair.first : pair.second;
    LinePatchPlan plan;
    plan.start = sides.startAt(s);
    plan.pre.push_back({s, sides.endsSourceWithoutNewline(s)});
    // The replacement ends the file only where the replaced line did.
    plan.post.push_back({t, sides.endsTargetWithoutNewline(t) && sides.isSourceLast(s)});
    return plan;
}

// A line only the source side has: it goes.
LinePatchPlan planRemoval(const PatchSides& sides, std::size_t i) {
    LinePatchPlan plan;
    plan.start = sides.startAt(i);
    plan.pre.push_back({i, sides.endsSourceWithoutNewline(i)});
    return plan;
}

// A line only the target side has: it goes after the nearest line above it
// on the source side.
LinePatchPlan planInsertion(const PatchSides& sides, std::size_t i) {
    std::optional<std::size_t> anchor;
    for (std::size_t k = i; k-- > 0;) {
        if (sides.sourceNumber(k)) {
            anchor = k;
            break;
        }
    }
    LinePatchPlan plan;
    if (anchor) {
        plan.start = *sides.sourceNumber(*anchor);
    } else {
        auto ranges = PatchGenerator::parseHunkHeader(sides.hunk().header);
        std::int64_t sideStart = ranges ? (sides.fromNewSide() ? ranges->newStart : ranges->oldStart) : 1;
        plan.start = std::max<std::int64_t>(sideStart - 1, 0);
    }
    const bool endsFile = sides.endsTargetWithoutNewline(i) && (!sides.sourceLast() || *sides.sourceLast() < i);
    if (anchor && sides.endsSourceWithoutNewline(*anchor)) {
        // The line above lacks its newline: it is rewritten with one so the
        // new line can follow it.
        plan.pre.push_back({*anchor, true});
        plan.post.push_back({*anchor, false});
    }
    plan.post.push_back({i, endsFile});
    return plan;
}

std::string writeLinePatch(const std::string& path, const DiffHunk& hunk, const LinePatchPlan& plan) {
    const std::int64_t fromStart = plan.start;
    auto fromCount = static_cast<std::int64_t>(plan.pre.size());
    auto toCount = static_cast<std::int64_t>(plan.post.size());
    // git looks first at the line before the new start, and without context a
    // last line lacking its newline also matches an equal line that has one.
    // So a removal names its own line as the new start (not git's usual line
    // before), which makes the first place git tries the right one.
    const std::int64_t toStart = fromCount == 0 ? fromStart + 1 : fromStart;
    std::string out = PatchGenerator::makeHeader(path);
    out += rangeHeader(fromStart, fromCount, toStart, toCount);
    out += '\n';
    for (const auto& [lines, sign] : {std::pair{&plan.pre, '-'}, std::pair{&plan.post, '+'}}) {
        for (const auto& line : *lines) {
            out += sign;
            out += hunk.bytesOf(hunk.lines[line.index]);
            out += '\n';
            if (line.marker) out += markerLine;
        }
    }
    return out;
}

// One line, or the pair it belongs to, as a zero-context patch against one
// side of the hunk. Staging applies to the old side (the index under a
// working-tree diff); unstaging applies to the new side (the index under a
// staged diff).
std::string singleLinePatch(std::int64_t lineIndex, const DiffHunk& hunk, const std::string& path,
                            std::optional<std::int64_t> oldLineNum, std::optional<std::int64_t> newLineNum,
                            bool fromNewSide) {
    if (lineIndex < 0 || static_cast<std::uint64_t>(lineIndex) >= hunk.lines.size()) return {};
    const auto i = static_cast<std::size_t>(lineIndex);
    const LineType type = hunk.lines[i].type;
    if (type == LineType::unchanged) return {};

    const PatchSides sides(hunk, fromNewSide, fromNewSide ? newLineNum : oldLineNum);
    const LineType sourceOnly = fromNewSide ? LineType::added : LineType::removed;
    LinePatchPlan plan;
    if (auto pair = PatchGenerator::pairedSubstitution(i, hunk)) {
        plan = planSubstitution(sides, *pair);
    } else if (type == sourceOnly) {
        plan = planRemoval(sides, i);
    } else {
        plan = planInsertion(sides, i);
    }
    return writeLinePatch(path, hunk, plan);
}

}  // namespace

std::optional<PatchGenerator::HunkRanges> PatchGenerator::parseHunkHeader(std::string_view header) {
    auto at = header.find("@@ -");
    if (at == std::string_view::npos) return std::nullopt;
    header.remove_prefix(at + 4);
    auto old = readRange(header);
    if (!old || !consume(header, " +")) return std::nullopt;
    auto fresh = readRange(header);
    if (!fresh || !consume(header, " @@")) return std::nullopt;
    return HunkRanges{old->first, old->second, fresh->first, fresh->second};
}

std::string PatchGenerator::reverseHunkHeader(std::string_view header) {
    auto ranges = parseHunkHeader(header);
    if (!ranges) return std::string(header);
    return rangeHeader(ranges->newStart, ranges->newCount,
                       aloneStart(ranges->newStart, ranges->newCount, ranges->oldCount), ranges->oldCount);
}

std::vector<PatchGenerator::LineNumbers> PatchGenerator::hunkLineNumbers(const DiffHunk& hunk) {
    std::optional<std::int64_t> old, fresh;
    if (auto ranges = parseHunkHeader(hunk.header)) {
        old = ranges->oldStart;
        fresh = ranges->newStart;
    }
    std::vector<LineNumbers> result;
    result.reserve(hunk.lines.size());
    for (const auto& line : hunk.lines) {
        switch (line.type) {
            case LineType::added:
                result.push_back({std::nullopt, fresh});
                if (fresh) ++*fresh;
                break;
            case LineType::removed:
                result.push_back({old, std::nullopt});
                if (old) ++*old;
                break;
            case LineType::unchanged:
                result.push_back({old, fresh});
                if (old) ++*old;
                if (fresh) ++*fresh;
                break;
        }
    }
    return result;
}

std::optional<std::pair<std::size_t, std::size_t>> PatchGenerator::pairedSubstitution(std::size_t index,
                                                                                      const DiffHunk& hunk) {
    const auto& lines = hunk.lines;
    if (index >= lines.size() || lines[index].type == LineType::unchanged) return std::nullopt;
    auto runStart = [&](std::size_t k, LineType type) {
        while (k > 0 && lines[k - 1].type == type) --k;
        return k;
    };
    auto runEnd = [&](std::size_t k, LineType type) {  // one past the run
        while (k < lines.size() && lines[k].type == type) ++k;
        return k;
    };
    if (lines[index].type == LineType::removed) {
        std::size_t removedStart = runStart(index, LineType::removed);
        std::size_t removedEnd = runEnd(index, LineType::removed);
        if (removedEnd >= lines.size() || lines[removedEnd].type != LineType::added) return std::nullopt;
        std::size_t addedEnd = runEnd(removedEnd, LineType::added);
        if (addedEnd - removedEnd != removedEnd - removedStart) return std::nullopt;
        return std::make_pair(index, removedEnd + (index - removedStart));
    }
    std::size_t addedStart = runStart(index, LineType::added);
    if (addedStart == 0 || lines[addedStart - 1].type != LineType::removed) return std::nullopt;
    std::size_t addedEnd = runEnd(index, LineType::added);
    std::size_t removedStart = runStart(addedStart - 1, LineType::removed);
    if (addedEnd - addedStart != addedStart - removedStart) return std::nullopt;
    return std::make_pair(removedStart + (index - addedStart), index);
}

std::string PatchGenerator::makeHeader(const std::string& path) {
    std::string a = "a/" + path, b = "b/" + path;
    if (needsQuoting(path)) {
        a = quoted(a);
        b = quoted(b);
    }
    return "diff --git " + a + " " + b + "\n--- " + a + "\n+++ " + b + "\n";
}

std::string PatchGenerator::generatePatch(const DiffHunk& hunk, const WorkingTreeFile& file) const {
    std::string out = makeHeader(file.path());
    std::int64_t delta = 0;
    out += forwardHeader(hunk, delta);
    out += '\n';
    appendBody(out, hunk, false);
    return out;
}

std::string PatchGenerator::generatePatch(const std::vector<DiffHunk>& hunks, const WorkingTreeFile& file) const {
    std::string out = makeHeader(file.path());
    std::int64_t delta = 0;
    for (const auto& hunk : hunks) {
        out += forwardHeader(hunk, delta);
        out += '\n';
        appendBody(out, hunk, false);
    }
    return out;
}

std::string PatchGenerator::generatePatch(const std::vector<FileChanges>& changes) const {
    std::string out;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (i > 0) out += '\n';
        out += generatePatch(changes[i].hunks, changes[i].file);
    }
    return out;
}

std::string PatchGenerator::generateReversePatch(const DiffHunk& hunk, const WorkingTreeFile& file) const {
    return generateReversePatch(hunk, file.path());
}

std::string PatchGenerator::generateReversePatch(const DiffHunk& hunk, const std::string& path) const {
    std::string out = makeHeader(path);
    out += reverseHunkHeader(hunk.header);
    out += '\n';
    appendBody(out, hunk, true);
    return out;
}

std::string PatchGenerator::generateSingleLinePatch(std::int64_t lineIndex, const DiffHunk& hunk,
                                                    const WorkingTreeFile& file,
                                                    std::optional<std::int64_t> oldLineNum,
                                                    std::optional<std::int64_t> newLineNum) const {
    return singleLinePatch(lineIndex, hunk, file.path(), oldLineNum, newLineNum, false);
}

std::string PatchGenerator::generateReverseSingleLinePatch(std::int64_t lineIndex, const DiffHunk& hunk,
                                                           const WorkingTreeFile& file,
                                                           std::optional<std::int64_t> oldLineNum,
                                                           std::optional<std::int64_t> newLineNum) const {
    return singleLinePatch(lineIndex, hunk, file.path(), oldLineNum, newLineNum, true);
}

}  // namespace kelvane
