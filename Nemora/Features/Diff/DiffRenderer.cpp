/*
 * Converts parsed diff hunks into the rows that the unified and the split view draw. For a hunk,
 * annotateLines works out line numbers from the header; buildUnifiedLines makes one list from
 * them, while pairLines and buildSplitLines make a left and a right list of equal length. Both
 * ways end in buildLineModel, which takes the styled text from a shared cache. Several hunks are
 * built in parallel, so whatever buildRenderModel reaches is used from more than one thread.
 */
#include "Features/Diff/DiffRenderer.h"

#include "Features/Diff/DiffTextCache.h"

#include <kelvane/Diffing/GitDiffParser.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace nemora {

namespace {

using LineType = kelvane::DiffLine::LineType;

// Reads one or more digits at `pos`; returns their text and moves `pos`.
std::optional<std::string_view> digits(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos == start) return std::nullopt;
    return text.substr(start, pos - start);
}

// Moves pos only on a match. Since pos advances over matched characters alone, it is at most the
// text's length, which substr requires.
bool literal(std::string_view text, std::size_t& pos, std::string_view expected) {
    if (text.substr(pos, expected.size()) != expected) return false;
    pos += expected.size();
    return true;
}

// An optional ",<digits>"; a comma without digits fails the whole range.
bool optionalCount(std::string_view text, std::size_t& pos) {
    if (pos >= text.size() || text[pos] != ',') return true;
    ++pos;
    return digits(text, pos).has_value();
}

// Matches "@@ -a[,b] +c[,d] @@" at `pos`; gives the two start texts.
std::optional<std::pair<std::string_view, std::string_view>> rangesAt(std::string_view header, std::size_t pos) {
    // For "@@ -12,3 +14 @@" this reads 12, skips ",3", reads 14, finds no count and then the
    // closing marker, giving "12" and "14".
    if (!literal(header, pos, "@@ -")) return std::nullopt;
    auto oldStart = digits(header, pos);
    if (!oldStart || !optionalCount(header, pos) || !literal(header, pos, " +")) return std::nullopt;
    auto newStart = digits(header, pos);
    if (!newStart || !optionalCount(header, pos) || !literal(header, pos, " @@")) return std::nullopt;
    return std::pair{*oldStart, *newStart};
}

std::optional<std::int64_t> parseNumber(std::string_view text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The text has digits only when it comes from rangesAt, so what fails here is a number too
    // large for 64 bits.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string prefixFor(LineType type) {
    switch (type) {
    case LineType::added: return "+";
    case LineType::removed: return "-";
    case LineType::unchanged: return " ";
    }
    return " ";
}

DiffColorRole prefixColorFor(LineType type) {
    switch (type) {
    case LineType::added: return DiffColorRole::addedAccent;
    case LineType::removed: return DiffColorRole::removedAccent;
    case LineType::unchanged: return DiffColorRole::label;
    }
    return DiffColorRole::label;
}

std::optional<DiffColorRole> rowBackgroundFor(LineType type) {
    switch (type) {
    case LineType::added: return DiffColorRole::addedRow;
    case LineType::removed: return DiffColorRole::removedRow;
    case LineType::unchanged: return std::nullopt;
    }
    return std::nullopt;
}

// Runs `work(i)` for every i below `count` on up to one thread per core.
template <typename Work>
void parallelFor(std::size_t count, Work work) {
    // The count must be at least 1, or workers - 1 below would wrap around. hardware_concurrency
    // may return 0 when the number is unknown, hence the lower bound of one. With 3 hunks on 8
    // cores there are 3 workers: 2 new threads and the caller.
    const std::size_t workers = std::min<std::size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto drain = [&] {
        // The atomic increment hands each index to exactly one worker, so a thread that gets short
        // hunks just takes more of them.
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                work(i);
            } catch (...) {
                // An exception that left a std::thread would end the program, so it is stored
                // instead. The first one is kept, and the remaining indices are still worked
                // through.
                std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(drain);
    drain();
    // After the joins no worker can write failure any more, so it is read without the lock and
    // rethrown on the calling thread.
    for (auto& thread : threads) thread.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

std::vector<HunkRenderModel> DiffRenderer::buildRenderModels(const std::vector<kelvane::DiffHunk>& hunks) {
    // Every line is drawn from here: a big diff's highlights, left until
    // now, are worked out side by side rather than line by line.
    kelvane::GitDiffParser::workOutHighlights(hunks);
    // Sized in advance so that each worker writes its own element: nothing is reallocated under
    // the threads, and the models keep the order of the hunks.
    std::vector<HunkRenderModel> models(hunks.size());
    // One hunk gains nothing from threads, and an empty list must not reach parallelFor.
    if (hunks.size() < 2) {
        for (std::size_t i = 0; i < hunks.size(); ++i) models[i] = buildRenderModel(hunks[i]);
        return models;
    }
    parallelFor(hunks.size(), [&](std::size_t i) { models[i] = buildRenderModel(hunks[i]); });
    return models;
}

HunkRenderModel DiffRenderer::buildRenderModel(const kelvane::DiffHunk& hunk) {
    HunkRenderModel model;
    model.hunk = hunk;
    // The annotated lines and pairs hold pointers into the hunk passed in. They are used up within
    // this method, while the caller's hunk is still there.
    model.unifiedDiffLines = buildUnifiedLines(annotateLines(hunk));
    auto split = buildSplitLines(pairLines(hunk));
    model.splitLeftLines = std::move(split.left);
    model.splitRightLines = std::move(split.right);
    return model;
}

std::optional<DiffRenderer::LineNumbers> DiffRenderer::lineNumbers(std::string_view header) {
    for (std::size_t pos = header.find("@@ -"); pos != std::string_view::npos; pos = header.find("@@ -", pos + 1)) {
        auto ranges = rangesAt(header, pos);
        // A marker that does not begin a full range is skipped and the search goes on one
        // character later. A full range whose numbers do not fit ends the search without a result.
        if (!ranges) continue;
        auto oldStart = parseNumber(ranges->first);
        auto newStart = parseNumber(ranges->second);
        if (!oldStart || !newStart) return std::nullopt;
        return LineNumbers{*oldStart, *newStart};
    }
    return std::nullopt;
}

std::vector<DiffRenderer::AnnotatedLine> DiffRenderer::annotateLines(const kelvane::DiffHunk& hunk) {
    const auto numbers = lineNumbers(hunk.header);
    std::vector<AnnotatedLine> result;
    result.reserve(hunk.lines.size());
    std::int64_t oldLine = numbers ? numbers->oldStart : 0;
    std::int64_t newLine = numbers ? numbers->newStart : 0;
    for (std::size_t i = 0; i < hunk.lines.size(); ++i) {
        const auto& line = hunk.lines[i];
        AnnotatedLine annotated{&line, std::nullopt, std::nullopt, static_cast<std::int64_t>(i)};
        // Without a readable header the rows are still made, with their index in the hunk but no
        // line numbers.
        if (numbers) {
            // A removed line does not advance the new count, nor an added one the old. After "@@
            // -10,2 +10,2 @@", an unchanged, a removed and an added line get old and new numbers
            // 10 and 10, 11 and none, none and 11.
            if (line.type != LineType::added) annotated.oldNum = oldLine++;
            if (line.type != LineType::removed) annotated.newNum = newLine++;
        }
        result.push_back(annotated);
    }
    return result;
}

std::vector<DiffRenderer::LinePair> DiffRenderer::pairLines(const kelvane::DiffHunk& hunk) {
    std::vector<LinePair> result;
    result.reserve(hunk.lines.size());
    // Every line gets its own pair: an unchanged one fills both sides, the others one. A replaced
    // line therefore takes two rows, with the removed and the added text not side by side.
    for (const auto& annotated : annotateLines(hunk)) {
        LinePair pair{nullptr, nullptr, annotated.oldNum, annotated.newNum, annotated.hunkLineIndex};
        if (annotated.line->type != LineType::added) pair.left = annotated.line;
        if (annotated.line->type != LineType::removed) pair.right = annotated.line;
        result.push_back(pair);
    }
    return result;
}

std::vector<DiffLineModel> DiffRenderer::buildUnifiedLines(const std::vector<AnnotatedLine>& lines) {
    std::vector<DiffLineModel> result;
    result.reserve(lines.size());
    for (const auto& line : lines) {
        result.push_back(buildLineModel(*line.line, line.oldNum, line.newNum, line.hunkLineIndex));
    }
    return result;
}

DiffRenderer::SplitLines DiffRenderer::buildSplitLines(const std::vector<LinePair>& pairs) {
    SplitLines result;
    result.left.reserve(pairs.size());
    result.right.reserve(pairs.size());
    for (const auto& pair : pairs) {
        // The placeholder keeps both lists the same length, so that row i on the left belongs to
        // row i on the right. The left side carries old numbers only, the right side new ones.
        result.left.push_back(pair.left ? buildLineModel(*pair.left, pair.oldNum, std::nullopt, pair.hunkLineIndex)
                                        : DiffLineModel::makePlaceholder());
        result.right.push_back(pair.right
                                   ? buildLineModel(*pair.right, std::nullopt, pair.newNum, pair.hunkLineIndex)
                                   : DiffLineModel::makePlaceholder());
    }
    return result;
}

DiffLineModel DiffRenderer::buildLineModel(const kelvane::DiffLine& line, std::optional<std::int64_t> oldNum,
                                           std::optional<std::int64_t> newNum,
                                           std::optional<std::int64_t> hunkLineIndex) {
    DiffLineModel model;
    model.oldNum = oldNum;
    model.newNum = newNum;
    model.prefix = prefixFor(line.type);
    model.prefixColor = prefixColorFor(line.type);
    model.text = buildStyledText(mergeSegments(line.segments), line.type);
    model.rowBackground = rowBackgroundFor(line.type);
    model.hunkLineIndex = hunkLineIndex;
    return model;
}

// Joins neighbouring segments with the same highlighting and numbers the results from 0. Plain
// "foo", plain "bar" and highlighted "baz" become "foobar" as 0 and "baz" as 1. No segments give
// an empty list.
std::vector<kelvane::Segment> DiffRenderer::mergeSegments(const std::vector<kelvane::Segment>& segments) {
    std::vector<kelvane::Segment> merged;
    for (const auto& segment : segments) {
        if (!merged.empty() && merged.back().isHighlighted == segment.isHighlighted) {
            merged.back().text += segment.text;
        } else {
            merged.push_back(kelvane::Segment{static_cast<int>(merged.size()), segment.text, segment.isHighlighted});
        }
    }
    return merged;
}

DiffStyledTextRef DiffRenderer::buildStyledText(std::vector<kelvane::Segment> runs, LineType lineType) {
    auto& cache = DiffTextCache::shared();
    // The key and the lookup both need the runs, so they come before the runs are moved into the
    // new text.
    const auto key = DiffTextCache::key(runs, lineType);
    if (auto cached = cache.value(key, runs, lineType)) return cached;
    // Two threads that miss on the same line at once may each build a text.
    auto text = std::make_shared<const DiffStyledText>(std::move(runs), lineType);
    cache.set(text, key);
    return text;
}

}  // namespace nemora
