#pragma once

#include "Core/Domain/Diff/DiffLineModel.h"
#include "Core/Domain/Diff/DiffStyledText.h"
#include <kelvane/Diffing/DiffHunk.h>
#include "Features/Diff/HunkRenderModel.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace nemora {

// Turns the engine's parsed hunks of one file into the rows of the unified
// and split panes: numbers, prefixes, colour roles and shared texts with word
// highlights. Plain C++ and safe from any thread; hunks render in parallel.
// Texts come from the process-wide DiffTextCache, so rendering unchanged
// content again yields rows that compare equal.
class DiffRenderer {
public:
    using LineType = kelvane::DiffLine::LineType;

    struct LineNumbers {
        std::int64_t oldStart = 0;
        std::int64_t newStart = 0;
    };

    // One line of the unified layout with its numbers.
    struct AnnotatedLine {
        const kelvane::DiffLine* line = nullptr;
        std::optional<std::int64_t> oldNum;
        std::optional<std::int64_t> newNum;
        std::int64_t hunkLineIndex = 0;
    };

    // One row of the split layout: a removed line only on the left, an added
    // line only on the right, a context line on both. Lines are never paired
    // with each other.
    struct LinePair {
        const kelvane::DiffLine* left = nullptr;
        const kelvane::DiffLine* right = nullptr;
        std::optional<std::int64_t> oldNum;
        std::optional<std::int64_t> newNum;
        std::int64_t hunkLineIndex = 0;
    };

    struct SplitLines {
        std::vector<DiffLineModel> left;
        std::vector<DiffLineModel> right;
    };

    // One model per hunk, in the order of `hunks`; from two hunks on they
    // render on worker threads. A render that started runs to the end.
    static std::vector<HunkRenderModel> buildRenderModels(const std::vector<kelvane::DiffHunk>& hunks);
    static HunkRenderModel buildRenderModel(const kelvane::DiffHunk& hunk);

    // The old and new start of "@@ -a[,b] +c[,d] @@" found anywhere in the
    // header; none when nothing matches or a number does not fit.
    static std::optional<LineNumbers> lineNumbers(std::string_view header);
    static std::vector<AnnotatedLine> annotateLines(const kelvane::DiffHunk& hunk);
    static std::vector<LinePair> pairLines(const kelvane::DiffHunk& hunk);

    static std::vector<DiffLineModel> buildUnifiedLines(const std::vector<AnnotatedLine>& lines);
    static SplitLines buildSplitLines(const std::vector<LinePair>& pairs);
    static DiffLineModel buildLineModel(const kelvane::DiffLine& line, std::optional<std::int64_t> oldNum,
                                        std::optional<std::int64_t> newNum,
                                        std::optional<std::int64_t> hunkLineIndex);

    // Neighbours with the same highlight flag joined; ids renumbered from 0.
    static std::vector<kelvane::Segment> mergeSegments(const std::vector<kelvane::Segment>& segments);
    // The cached text for these runs, built and stored on a miss.
    static DiffStyledTextRef buildStyledText(std::vector<kelvane::Segment> runs, LineType lineType);
};

}  // namespace nemora
