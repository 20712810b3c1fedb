/*
 * Turns the parsed segments of a file into two kinds of prompt text. One walks outwards from each
 * conflict segment and collects the nearest lines. The other flattens the file into lines with a
 * placeholder per conflict, returns it whole if it fits, and otherwise tries ever narrower windows
 * around the placeholders. Negative limits count as zero, and nothing is kept between calls.
 */
#include "Features/Conflict/Prompt/ConflictDocumentContext.h"

#include <algorithm>
#include <cstddef>
#include <deque>

namespace nemora {

namespace {

std::string joinedLines(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    // Counts one line feed per line, one more than the join writes, so the append loop never has
    // to reallocate.
    for (const auto& line : lines) size += line.size() + 1;
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

std::string gapLine(int skipped) { return "[… " + std::to_string(skipped) + " lines omitted …]"; }

}  // namespace

std::string ConflictDocumentContext::neighbourMarker(int hunkIndex) {
    return "[conflict block " + std::to_string(hunkIndex + 1) + " — resolved in its own section]";
}

std::vector<HunkContext> ConflictDocumentContext::hunkContext(const ParsedConflictDocument& document, int lineCount) {
    const auto& segments = document.fileSegments;
    const auto limit = static_cast<std::size_t>(std::max(lineCount, 0));
    std::vector<HunkContext> result;
    for (std::size_t position = 0; position < segments.size(); ++position) {
        if (!segments[position].isConflict()) continue;

        std::deque<std::string> before;
        // Walks upwards from the block, so pushing to the front leaves the lines in file order.
        // The marker takes one of the `limit` places: with a limit of 3 and a conflict two
        // segments up, the result is the marker followed by one line.
        for (std::size_t back = position; back > 0 && before.size() < limit; --back) {
            const FileSegment& segment = segments[back - 1];
            if (segment.isConflict()) {
                before.push_front(neighbourMarker(segment.hunkIndex));
                break;
            }
            before.push_front(segment.text);
        }

        std::vector<std::string> after;
        for (std::size_t next = position + 1; next < segments.size() && after.size() < limit; ++next) {
            const FileSegment& segment = segments[next];
            if (segment.isConflict()) {
                after.push_back(neighbourMarker(segment.hunkIndex));
                break;
            }
            after.push_back(segment.text);
        }

        result.push_back({{before.begin(), before.end()}, std::move(after)});
    }
    return result;
}

std::optional<std::string> ConflictDocumentContext::fileSkeleton(const ParsedConflictDocument& document,
                                                                 int maxLines, int maxBytes, int windowLines) {
    std::vector<std::string> lines;
    std::vector<int> placeholders;
    lines.reserve(document.fileSegments.size());
    // Counts the blocks from 1 in file order, so a placeholder names the same block as the
    // prompt's numbered headings as long as the hunks are passed in file order.
    int number = 0;
    for (const auto& segment : document.fileSegments) {
        if (segment.isLine()) {
            lines.push_back(segment.text);
            continue;
        }
        placeholders.push_back(static_cast<int>(lines.size()));
        lines.push_back("[conflict block " + std::to_string(++number) + " — see below]");
    }

    const auto byteLimit = static_cast<std::size_t>(std::max(maxBytes, 0));
    std::string whole = joinedLines(lines);
    // The whole text has to meet both limits; the windows below are measured in bytes only.
    if (lines.size() <= static_cast<std::size_t>(std::max(maxLines, 0)) && whole.size() <= byteLimit) return whole;

    // Starting from 60, the widths tried are 60, 30 and 15; the next, 7, ends the loop. A starting
    // width of 14 or less tries no window at all.
    for (int window = windowLines; window > 14; window /= 2) {
        auto windowed = windowedSkeleton(lines, placeholders, window);
        if (windowed && windowed->size() <= byteLimit) return windowed;
    }
    return std::nullopt;
}

std::optional<std::string> ConflictDocumentContext::windowedSkeleton(const std::vector<std::string>& lines,
                                                                     std::vector<int> around, int windowLines) {
    if (around.empty() || lines.empty()) return std::nullopt;
    const int count = static_cast<int>(lines.size());
    const int width = std::max(windowLines, 0);
    // In ascending order a new window can only meet the last one kept, so the merge below needs to
    // look no further back.
    std::sort(around.begin(), around.end());

    struct Window {
        int start, end;
    };
    std::vector<Window> windows;
    for (int index : around) {
        if (index < 0 || index >= count) continue;
        const Window window{std::max(0, index - width), std::min(index + width + 1, count)};
        // Ends are exclusive, so windows that merely touch are merged as well: with a width of 2,
        // indexes 3 and 8 give 1..6 and 6..11, which become 1..11.
        if (!windows.empty() && window.start <= windows.back().end) {
            windows.back().end = std::max(windows.back().end, window.end);
        } else {
            windows.push_back(window);
        }
    }
    if (windows.empty()) return std::nullopt;

    std::vector<std::string> output;
    int written = 0;
    for (const Window& window : windows) {
        // `written` is the end of the last range accounted for. A single window 5..10 in 20 lines
        // gives a gap line for 5, the window, and a gap line for 10.
        if (window.start != written) output.push_back(gapLine(window.start - written));
        output.insert(output.end(), lines.begin() + window.start, lines.begin() + window.end);
        written = window.end;
    }
    if (written < count) output.push_back(gapLine(count - written));
    return joinedLines(output);
}

}  // namespace nemora
