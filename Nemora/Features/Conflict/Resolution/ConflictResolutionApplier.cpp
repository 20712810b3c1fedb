/*
 * Replaces every conflict block with a one-line placeholder so that outside edits become plain
 * text replacement, then maps the placeholder lines back to their blocks. The plan method picks
 * the resolutions that count and makes their edits. Both appliedResolutions and applying go
 * through it, so the reported list and the rendered file follow the same choice.
 */
#include "Features/Conflict/Resolution/ConflictResolutionApplier.h"

#include "Core/Domain/Conflict/ConflictParser.h"

#include <string_view>
#include <unordered_map>

namespace nemora {

namespace {

// Where `find` occurs when it occurs exactly once; none otherwise.
std::optional<std::size_t> soleOccurrence(std::string_view text, std::string_view find) {
    // An empty search text would match at position 0 of any text, so it is refused before the
    // search.
    if (find.empty()) return std::nullopt;
    const std::size_t first = text.find(find);
    if (first == std::string_view::npos) return std::nullopt;
    if (text.find(find, first + find.size()) != std::string_view::npos) return std::nullopt;
    return first;
}

}  // namespace

std::string ConflictResolutionApplier::placeholder(int hunkIndex) {
    // NUL bytes keep the placeholder from matching any text of a file.
    std::string text(1, '\0');
    text += "nemora-conflict-block-" + std::to_string(hunkIndex);
    text += '\0';
    return text;
}

std::string ConflictResolutionApplier::stableText(const ParsedConflictDocument& document) {
    std::string text;
    bool first = true;
    for (const auto& segment : document.fileSegments) {
        // Line breaks go between segments, not after the last one, so three segments give two
        // breaks and the text splits back into the same lines.
        if (!first) text += '\n';
        first = false;
        text += segment.isLine() ? segment.text : placeholder(segment.hunkIndex);
    }
    return text;
}

bool ConflictResolutionApplier::canApply(const ParsedConflictDocument& document, const ConflictOutsideEdit& edit) {
    // This tests one edit against the unedited text. The same edit can still fail in
    // applyingOutsideEdits, where earlier edits have already changed the text.
    return soleOccurrence(stableText(document), edit.find).has_value();
}

std::optional<ParsedConflictDocument> ConflictResolutionApplier::applyingOutsideEdits(
    const ParsedConflictDocument& document, const std::vector<ConflictOutsideEdit>& edits) {
    if (edits.empty()) return document;

    std::string text = stableText(document);
    for (const auto& edit : edits) {
        // Each search sees the result of the edits before it, so order matters. In "a b",
        // replacing "a" with "b" gives "b b", and a following edit that looks for "b" then fails
        // the whole set.
        const auto at = soleOccurrence(text, edit.find);
        if (!at) return std::nullopt;
        text.replace(*at, edit.find.size(), edit.replace);
    }

    std::unordered_map<std::string, const FileSegment*> blocks;
    for (const auto& segment : document.fileSegments) {
        // The map points into the document's own segments, which stay unchanged during this call.
        if (segment.isConflict()) blocks.try_emplace(placeholder(segment.hunkIndex), &segment);
    }
    std::vector<FileSegment> segments;
    std::unordered_map<int, int> seen;
    for (auto& line : ConflictParser::splitLines(text)) {
        // A block is recognised only when its placeholder is the entire line. An edit that joins
        // other text to that line turns it into plain text, and the count below then rejects the
        // set.
        const auto found = blocks.find(line);
        if (found == blocks.end()) {
            segments.push_back(FileSegment::line(std::move(line)));
            continue;
        }
        segments.push_back(*found->second);
        ++seen[found->second->hunkIndex];
    }
    // Every block exactly once: an edit that removed one, or copied one, would
    // lose a block or write it twice.
    if (seen.size() != document.hunks.size()) return std::nullopt;
    for (const auto& [index, count] : seen) {
        if (count != 1) return std::nullopt;
    }

    ParsedConflictDocument edited = document;
    edited.fileSegments = std::move(segments);
    return edited;
}

ConflictResolutionApplier::Plan ConflictResolutionApplier::plan(
    const ParsedConflictDocument& document, const std::vector<ConflictHunkResolution>& resolutions) {
    Plan result;
    std::vector<ConflictOutsideEdit> edits;
    for (const auto& resolution : resolutions) {
        if (!resolution.isConfident()) continue;
        result.applied.push_back(resolution);
        edits.insert(edits.end(), resolution.outsideEdits.begin(), resolution.outsideEdits.end());
    }
    if (edits.empty()) return result;
    result.edited = applyingOutsideEdits(document, edits);
    // One failed edit drops every resolution that carries edits, including those whose own edits
    // would fit. With edits on A and B but none on C, only C stays, and the document is rendered
    // unedited.
    if (!result.edited) {
        std::erase_if(result.applied,
                      [](const ConflictHunkResolution& resolution) { return !resolution.outsideEdits.empty(); });
    }
    return result;
}

std::vector<ConflictHunkResolution> ConflictResolutionApplier::appliedResolutions(
    const ParsedConflictDocument& document, const std::vector<ConflictHunkResolution>& resolutions) {
    return plan(document, resolutions).applied;
}

ParsedConflictDocument::Rendered ConflictResolutionApplier::applying(
    const ParsedConflictDocument& document, const std::vector<ConflictHunkResolution>& resolutions) {
    const Plan chosen = plan(document, resolutions);
    std::unordered_map<int, std::vector<std::string>> linesByHunk;
    // When two resolutions name the same block, try_emplace keeps the lines of the first.
    for (const auto& resolution : chosen.applied) linesByHunk.try_emplace(resolution.hunkID, resolution.resolvedLines());
    const ParsedConflictDocument& target = chosen.edited ? *chosen.edited : document;
    return target.render([&linesByHunk](const ConflictHunk& hunk) {
        const auto found = linesByHunk.find(hunk.id);
        return found == linesByHunk.end() ? HunkRendering::unresolved() : HunkRendering::resolved(found->second);
    });
}

}  // namespace nemora
