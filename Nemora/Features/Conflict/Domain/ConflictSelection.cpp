/*
 * Holds the choice made for each hunk of a conflicted file and turns those choices into the text
 * to save. Selections are stored whole under the hunk id: a click copies the stored one, changes
 * the copy and stores it back, while choosing a side or taking a suggestion stores a fresh one.
 * The document is not kept here, so callers pass in the one the selection was made for.
 */
#include "Features/Conflict/Domain/ConflictSelection.h"

namespace nemora {

ConflictSelection::ConflictSelection(const ParsedConflictDocument& document) {
    byHunkID.reserve(document.hunks.size());
    for (const auto& hunk : document.hunks) byHunkID.insertOrAssign(hunk.id, HunkSelection{});
}

// Reading never adds an entry: an unknown id gets a shared, unresolved selection, which is why
// apply changes a copy.
const HunkSelection& ConflictSelection::operator[](int hunkID) const {
    static const HunkSelection none;
    const HunkSelection* found = byHunkID.find(hunkID);
    return found ? *found : none;
}

// A document without hunks has nothing left to decide and can be saved.
bool ConflictSelection::canSave(const ParsedConflictDocument& document) const {
    for (const auto& hunk : document.hunks) {
        if (!(*this)[hunk.id].isResolved()) return false;
    }
    return true;
}

bool ConflictSelection::allSelected(ConflictSide side, const ParsedConflictDocument& document) const {
    // Without this check the loop would find no unticked line and call a file without hunks fully
    // selected.
    if (document.hunks.empty()) return false;
    for (const auto& hunk : document.hunks) {
        if (!(*this)[hunk.id].allLinesSelected(side, hunk)) return false;
    }
    return true;
}

std::optional<std::vector<std::string>> ConflictSelection::resolvedLines(const ConflictHunk& hunk) const {
    const HunkSelection& selection = (*this)[hunk.id];
    if (!selection.isResolved()) return std::nullopt;
    std::vector<std::string> lines;
    for (auto& line : selection.mergedLines(hunk)) {
        // A ticked empty side yields just a placeholder, so the result is an empty list: the hunk
        // is resolved and replaced by nothing, unlike nullopt.
        if (!line.isPlaceholder) lines.push_back(std::move(line.text));
    }
    return lines;
}

void ConflictSelection::apply(const ConflictToggleAction& action, const ParsedConflictDocument& document) {
    const ConflictHunk* hunk = document.hunkByID.find(action.hunkID);
    if (!hunk) return;
    HunkSelection selection = (*this)[action.hunkID];
    // mergedLines prefers a suggestion to ticks, so a tick added beside one would not show.
    if (selection.suggestedLines) selection = HunkSelection{};
    switch (action.kind) {
    case ConflictToggleAction::Case::line: selection.toggleLine(action.lineIndex, action.side); break;
    case ConflictToggleAction::Case::all: selection.toggleAll(action.side, *hunk); break;
    case ConflictToggleAction::Case::empty: selection.toggleEmpty(action.side); break;
    }
    byHunkID.insertOrAssign(action.hunkID, std::move(selection));
}

void ConflictSelection::setAll(ConflictSide side, bool selected, const ParsedConflictDocument& document) {
    for (const auto& hunk : document.hunks) {
        // Starting from an empty selection drops earlier ticks of both sides and any suggestion.
        // With three lines the order becomes 0, 1, 2.
        HunkSelection selection;
        if (selected) {
            const int count = static_cast<int>(hunk.lineTexts(side).size());
            if (count == 0) selection.order.push_back(ConflictSelectedLine::empty(side));
            for (int i = 0; i < count; ++i) {
                selection.selectedLines[side].insert(i);
                selection.order.push_back(ConflictSelectedLine::line(side, i));
            }
        }
        byHunkID.insertOrAssign(hunk.id, std::move(selection));
    }
}

void ConflictSelection::applySuggestion(std::vector<std::string> lines, int hunkID) {
    HunkSelection selection;
    // Even an empty list makes the optional hold a value, so the hunk counts as resolved.
    selection.suggestedLines = std::move(lines);
    byHunkID.insertOrAssign(hunkID, std::move(selection));
}

namespace {

// Whether the file ends with a block whose chosen lines end with the last
// line of a side that has no final line ending. git ends that line inside the
// block all the same, so the working file ends with one the side never had.
bool endsWithUnterminatedSideLine(const ConflictSelection& selection, const ParsedConflictDocument& document) {
    const auto& segments = document.fileSegments;
    // The block must be the second to last segment, followed by just an empty line segment.
    if (segments.size() < 2 || !segments.back().isLine() || !segments.back().text.empty()) return false;
    const FileSegment& block = segments[segments.size() - 2];
    if (!block.isConflict()) return false;
    const ConflictHunk& hunk = document.hunks.at(static_cast<std::size_t>(block.hunkIndex));
    const HunkSelection& chosen = selection[hunk.id];
    if (chosen.suggestedLines || chosen.order.empty() || !chosen.order.back().isLine()) return false;
    const ConflictSelectedLine last = chosen.order.back();
    // Ticks count in click order: on a side with two lines, clicking 0 then 1 ends with its last
    // line, clicking 1 then 0 does not.
    if (last.index + 1 != static_cast<int>(hunk.lineTexts(last.side).size())) return false;
    // A version without a final line ending has a last line that is not empty.
    const auto& version = document.lines(last.side);
    const IndexRange range = hunk.lineRange(last.side);
    return !range.isEmpty() && range.upperBound == static_cast<int>(version.size()) && !version.back().empty();
}

}  // namespace

ParsedConflictDocument::Rendered ConflictSelection::resolvedContent(const ParsedConflictDocument& document) const {
    auto rendered = document.render([this](const ConflictHunk& hunk) {
        auto lines = resolvedLines(hunk);
        return lines ? HunkRendering::resolved(std::move(*lines)) : HunkRendering::unresolved();
    });
    if (endsWithUnterminatedSideLine(*this, document) && rendered.content.ends_with(document.lineEnding)) {
        // Removes exactly one line ending: with "\n" as the ending, "a\nb\n" becomes "a\nb".
        rendered.content.resize(rendered.content.size() - document.lineEnding.size());
    }
    return rendered;
}

}  // namespace nemora
