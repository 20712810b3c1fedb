/*
 * Describes how one side of a conflicted file differs from the base as a compact diff, with
 * changes that belong to given conflict blocks reduced to placeholders. The two texts are split
 * into lines, merged into one ordered list of operations, grouped into runs of changes, matched
 * against the blocks and printed with context. Runs, covered ranges and shown marks are all
 * indexes into that same list. Line numbers inside an operation count from 1, while a block's line
 * range counts from 0.
 */
#include "Features/Conflict/Prompt/SideChangeDescription.h"

#include "Core/Domain/Conflict/ConflictParser.h"
#include "Features/Conflict/Prompt/PromptTextLimit.h"

#include <kelvane/Diffing/MyersDiff.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace nemora {

namespace {

// Search steps well above what ordinary file pairs need, so their
// differences stay minimal; beyond it the rest counts as replaced.
std::size_t budgetFor(std::size_t lines) { return 256 * lines + 1'000'000; }

}  // namespace

std::vector<SideChangeDescription::Operation> SideChangeDescription::operations(
    const std::vector<std::string>& base, const std::vector<std::string>& side) {
    // The keys are views into the strings of `base` and `side`, which both outlive the map, so no
    // line is copied.
    std::unordered_map<std::string_view, std::uint32_t> symbols;
    symbols.reserve(base.size() + side.size());
    auto intern = [&symbols](const std::string& line) {
        // A line seen before keeps its number and a new one gets the next, so the lines a, b, a
        // become 0, 1, 0. The diff then compares integers instead of strings.
        return symbols.try_emplace(line, static_cast<std::uint32_t>(symbols.size())).first->second;
    };
    std::vector<std::uint32_t> baseSymbols, sideSymbols;
    baseSymbols.reserve(base.size());
    sideSymbols.reserve(side.size());
    for (const auto& line : base) baseSymbols.push_back(intern(line));
    for (const auto& line : side) sideSymbols.push_back(intern(line));
    const auto difference =
        kelvane::MyersDiff::compare(baseSymbols, sideSymbols, budgetFor(base.size() + side.size()));

    std::vector<Operation> result;
    result.reserve(std::max(base.size(), side.size()));
    std::size_t j = 0;
    std::size_t i = 0;
    auto number = [](std::size_t index) { return static_cast<int>(index + 1); };
    // Removals come before additions at the same place, and each operation carries the next unread
    // line of both texts. Base a, b against side a, c gives unchanged a (1, 1), removed b (2, 2)
    // and added c (3, 2).
    while (true) {
        while (j < base.size() && difference.removed[j]) {
            result.push_back({Kind::removed, base[j], number(j), number(i)});
            ++j;
        }
        // Tested after the removals, so lines deleted at the end of the base are still recorded
        // once the side has run out.
        if (i >= side.size()) break;
        if (difference.inserted[i] || j >= base.size()) {
            result.push_back({Kind::added, side[i], number(j), number(i)});
            ++i;
        } else {
            result.push_back({Kind::unchanged, base[j], number(j), number(i)});
            ++i;
            ++j;
        }
    }
    return result;
}

// Collects half-open ranges of adjacent changes. A run may mix removals and additions, and at
// least one unchanged line lies between two runs.
std::vector<IndexRange> SideChangeDescription::changedRuns(const std::vector<Operation>& operations) {
    std::vector<IndexRange> runs;
    const int count = static_cast<int>(operations.size());
    for (int index = 0; index < count;) {
        if (operations[static_cast<std::size_t>(index)].kind == Kind::unchanged) {
            ++index;
            continue;
        }
        int end = index;
        while (end < count && operations[static_cast<std::size_t>(end)].kind != Kind::unchanged) ++end;
        runs.push_back({index, end});
        index = end;
    }
    return runs;
}

// Finds the block that a run belongs to. When the run adds lines, a single block must contain all
// of them; a run that is only partly inside a block matches none and is shown as an ordinary
// change.
std::optional<SideChangeDescription::Block> SideChangeDescription::block(IndexRange run,
                                                                         const std::vector<Operation>& operations,
                                                                         const std::vector<Block>& blocks) {
    std::vector<int> added;
    for (int index = run.lowerBound; index < run.upperBound; ++index) {
        const Operation& operation = operations.at(static_cast<std::size_t>(index));
        if (operation.kind == Kind::added) added.push_back(operation.sideLine - 1);
    }
    if (!added.empty()) {
        for (const Block& candidate : blocks) {
            if (std::all_of(added.begin(), added.end(), [&](int line) { return candidate.lines.contains(line); })) {
                return candidate;
            }
        }
        return std::nullopt;
    }
    if (run.isEmpty()) return std::nullopt;
    const int position = operations.at(static_cast<std::size_t>(run.lowerBound)).sideLine - 1;
    for (const Block& candidate : blocks) {
        if (candidate.lines.isEmpty() && candidate.lines.lowerBound == position) return candidate;
    }
    return std::nullopt;
}

std::vector<std::string> SideChangeDescription::hunks(const std::vector<Operation>& operations, int contextLines,
                                                      const std::vector<Block>& excluding) {
    const int count = static_cast<int>(operations.size());
    const int context = std::max(contextLines, 0);
    enum Shown : char { hidden, line, placeholder };
    std::vector<char> shown(operations.size(), hidden);
    // Start of a covered run -> its end and its block's number.
    std::unordered_map<int, std::pair<int, int>> covered;

    const auto runs = changedRuns(operations);
    for (const IndexRange& run : runs) {
        if (const auto found = block(run, operations, excluding)) covered[run.lowerBound] = {run.upperBound, found->number};
    }
    for (const IndexRange& run : runs) {
        if (covered.contains(run.lowerBound)) continue;
        // `last` is inclusive: a run 10..12 with 3 lines of context shows the entries 7 to 14,
        // clipped to the list.
        const int last = std::min(run.upperBound + context - 1, count - 1);
        for (int index = std::max(0, run.lowerBound - context); index <= last; ++index) {
            shown[static_cast<std::size_t>(index)] = line;
        }
    }
    // Has to come after the context pass: the context of a nearby run may reach into a covered
    // one, and those entries must be hidden again before the first of them becomes the
    // placeholder.
    for (const auto& [start, coveredRun] : covered) {
        std::fill(shown.begin() + start, shown.begin() + coveredRun.first, hidden);
    }
    for (const auto& entry : covered) shown[static_cast<std::size_t>(entry.first)] = placeholder;

    std::vector<std::string> lines;
    // Chosen so that index 0 does not count as following on; the first entry shown gets a position
    // header even at the top of the file.
    int previous = -2;
    for (int index = 0; index < count; ++index) {
        const char state = shown[static_cast<std::size_t>(index)];
        if (state == hidden) continue;
        const Operation& operation = operations[static_cast<std::size_t>(index)];
        // A header appears only where entries were skipped, and gives the base and side line of
        // the entry that follows it.
        if (index != previous + 1) {
            lines.push_back("@@ -" + std::to_string(operation.baseLine) + " +" + std::to_string(operation.sideLine) +
                            " @@");
        }
        if (state == placeholder) {
            const auto& [end, number] = covered.at(index);
            lines.push_back("[… conflict " + std::to_string(number) + ", shown below …]");
            // Jumps to the last entry of the covered run, so that context directly after the
            // placeholder continues without a new header.
            previous = end - 1;
            continue;
        }
        const char mark = operation.kind == Kind::removed ? '-' : operation.kind == Kind::added ? '+' : ' ';
        lines.push_back(mark + operation.text);
        previous = index;
    }
    return lines;
}

std::optional<std::string> SideChangeDescription::render(const std::string& base, const std::string& side,
                                                         int contextLines, std::size_t maxCharacters,
                                                         const std::vector<Block>& excluding) {
    const auto all = operations(ConflictParser::splitLines(base), ConflictParser::splitLines(side));
    // Texts with equal lines give none. When every change is covered by a block, the result is
    // still a text, made of headers and placeholders.
    if (std::none_of(all.begin(), all.end(), [](const Operation& operation) { return operation.kind != Kind::unchanged; })) {
        return std::nullopt;
    }
    const auto lines = hunks(all, contextLines, excluding);
    std::string text;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (index > 0) text += '\n';
        text += lines[index];
    }
    return PromptTextLimit::capped(std::move(text), maxCharacters, "[… diff truncated …]");
}

}  // namespace nemora
