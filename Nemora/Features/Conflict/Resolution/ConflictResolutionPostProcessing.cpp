/*
 * Finds context lines repeated at either end of an answer and cuts them, and detects leftover
 * conflict markers. strippingEchoedContext measures and removes the leading run first, then
 * measures the trailing run on what remains. Each length is the larger of two results: an exact
 * run next to the block, and a looser match of lines found anywhere in the context. Neither counts
 * unless a line with a letter or number matches.
 */
#include "Features/Conflict/Resolution/ConflictResolutionPostProcessing.h"

#include "Core/Domain/Conflict/ConflictParser.h"

#include <kelvane/Extensions/StringExtensions.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <unordered_set>

namespace nemora {

namespace {

// Keeps one output line per input line, so a run length found on the trimmed lines can be used to
// erase the original ones.
std::vector<std::string> normalizedAll(const std::vector<std::string>& lines) {
    std::vector<std::string> result;
    result.reserve(lines.size());
    for (const auto& line : lines) result.push_back(kelvane::trimmed(line));
    return result;
}

}  // namespace

bool ConflictResolutionPostProcessing::containsConflictMarkers(std::string_view text) {
    static constexpr std::array<std::string_view, 4> markers{"<<<<<<<", "=======", ">>>>>>>", "|||||||"};
    for (std::string_view line : kelvane::splitKeepingEmpty(text, '\n')) {
        for (std::string_view marker : markers) {
            // The line is not trimmed here, so an indented marker does not count, while a longer
            // row of the same character does.
            if (line.starts_with(marker)) return true;
        }
    }
    return false;
}

bool ConflictResolutionPostProcessing::hasIdentifierCharacters(std::string_view line) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
    const auto length = static_cast<int32_t>(line.size());
    for (int32_t offset = 0; offset < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        // U8_NEXT moves the offset on and gives a negative value for malformed bytes. Those are
        // stepped over as if they were symbols.
        if (c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0) return true;
    }
    return false;
}

std::string ConflictResolutionPostProcessing::normalized(std::string_view line) { return kelvane::trimmed(line); }

// Counts leading candidates that appear anywhere in the context, in any order. With context
// "foo();" and "}", the candidates "}", "foo();", "", "bar();" give 2: the brace is passed over,
// "foo();" sets the run to 2, the blank line leaves it there, and "bar();" stops the loop.
std::size_t ConflictResolutionPostProcessing::anyLineEchoLength(const std::vector<std::string>& candidates,
                                                                const std::vector<std::string>& context) {
    // Both sets hold views into the context strings, so the context must outlive them.
    std::unordered_set<std::string_view> identifierLines;
    std::unordered_set<std::string_view> symbolLines;
    for (const auto& line : context) {
        (hasIdentifierCharacters(line) ? identifierLines : symbolLines).insert(line);
    }
    if (identifierLines.empty()) return 0;

    std::size_t run = 0;
    for (std::size_t position = 0; position < candidates.size(); ++position) {
        const std::string& candidate = candidates[position];
        if (identifierLines.contains(candidate)) {
            // Only a line with a letter or number extends the run. Braces and blank lines before
            // it are taken along, but those after the last such line are left in the answer.
            run = position + 1;
        } else if (!candidate.empty() && !symbolLines.contains(candidate)) {
            break;
        }
    }
    return run;
}

std::size_t ConflictResolutionPostProcessing::echoedLeadingRunLength(const std::vector<std::string>& lines,
                                                                     const std::vector<std::string>& before) {
    const auto candidates = normalizedAll(lines);
    const auto context = normalizedAll(before);
    const std::size_t anyLine = anyLineEchoLength(candidates, context);
    // Tries the longest run first, comparing the start of the answer with the end of the context.
    // For context "a();", "b();" and answer "b();", "c();", length 2 fails and length 1 matches.
    for (std::size_t k = std::min(candidates.size(), context.size()); k >= 1; --k) {
        const auto first = candidates.begin();
        if (!std::equal(first, first + static_cast<std::ptrdiff_t>(k), context.end() - static_cast<std::ptrdiff_t>(k))) {
            continue;
        }
        if (std::any_of(first, first + static_cast<std::ptrdiff_t>(k),
                        [](const std::string& line) { return hasIdentifierCharacters(line); })) {
            // Either measure can be the longer one. The exact run can include a closing brace at
            // its end, which the looser one leaves out; the looser one also finds lines further
            // away from the block.
            return std::max(k, anyLine);
        }
    }
    return anyLine;
}

std::size_t ConflictResolutionPostProcessing::echoedTrailingRunLength(const std::vector<std::string>& lines,
                                                                      const std::vector<std::string>& after) {
    auto reversed = normalizedAll(lines);
    // Reversing puts the end of the answer first, so anyLineEchoLength can count from there
    // unchanged.
    std::reverse(reversed.begin(), reversed.end());
    const auto context = normalizedAll(after);
    const std::size_t anyLine = anyLineEchoLength(reversed, context);
    // The last k lines equal the first k context lines: in reversed order,
    // the first k candidates equal the first k context lines reversed.
    for (std::size_t k = std::min(reversed.size(), context.size()); k >= 1; --k) {
        const auto contextEnd = context.begin() + static_cast<std::ptrdiff_t>(k);
        if (!std::equal(reversed.begin(), reversed.begin() + static_cast<std::ptrdiff_t>(k),
                        std::make_reverse_iterator(contextEnd))) {
            continue;
        }
        // The context lines can be tested in place of the candidates because the comparison above
        // has just shown them equal.
        if (std::any_of(context.begin(), contextEnd,
                        [](const std::string& line) { return hasIdentifierCharacters(line); })) {
            return std::max(k, anyLine);
        }
    }
    return anyLine;
}

std::string ConflictResolutionPostProcessing::strippingEchoedContext(const std::string& text,
                                                                     const std::vector<std::string>& before,
                                                                     const std::vector<std::string>& after) {
    if (text.empty()) return text;
    auto lines = ConflictParser::splitLines(text);
    const std::size_t leading = echoedLeadingRunLength(lines, before);
    // Erasing before the trailing run is measured keeps a line from being counted twice. If the
    // only line echoes both sides, leading is 1 and trailing is 0, so the later erase stays in
    // range.
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(leading));
    const std::size_t trailing = echoedTrailingRunLength(lines, after);
    // Nothing echoed: the answer stays byte for byte as the model wrote it.
    if (leading == 0 && trailing == 0) return text;
    lines.erase(lines.end() - static_cast<std::ptrdiff_t>(trailing), lines.end());

    // If every line was an echo, the loop adds nothing and the result is empty.
    std::string result;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (index > 0) result += '\n';
        result += lines[index];
    }
    return result;
}

}  // namespace nemora
