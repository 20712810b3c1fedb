/*
 * Stores the runs of a diff row with its line type, and derives the joined text, the colour roles
 * and a comparison by content. Colours depend on the line type alone, so the runs of a row share
 * one text role and one highlight role.
 */
#include "Core/Domain/Diff/DiffStyledText.h"

#include <utility>

namespace nemora {

DiffStyledText::DiffStyledText(std::vector<kelvane::Segment> runs, LineType lineType)
    : runs_(std::move(runs)), lineType_(lineType) {}

std::shared_ptr<const DiffStyledText> DiffStyledText::empty() {
    // Never destroyed: a render still running on a pool thread while the
    // process exits may copy it after static destruction.
    static const auto* const text = new std::shared_ptr<const DiffStyledText>(
        std::make_shared<const DiffStyledText>(std::vector<kelvane::Segment>{}, LineType::unchanged));
    // Copies the pointer, not the text, so placeholder texts compare equal by address.
    return *text;
}

std::string DiffStyledText::plainText() const {
    std::string text;
    for (const auto& run : runs_) text += run.text;
    return text;
}

DiffColorRole DiffStyledText::textColor() const {
    switch (lineType_) {
    case LineType::added: return DiffColorRole::addedText;
    case LineType::removed: return DiffColorRole::removedText;
    case LineType::unchanged: return DiffColorRole::label;
    }
    // Reached only by a value outside the three enumerators, which is then coloured as unchanged.
    return DiffColorRole::label;
}

DiffColorRole DiffStyledText::highlightColor() const {
    switch (lineType_) {
    case LineType::added: return DiffColorRole::addedHighlight;
    case LineType::removed: return DiffColorRole::removedHighlight;
    case LineType::unchanged: return DiffColorRole::labelHighlight;
    }
    return DiffColorRole::labelHighlight;
}

bool DiffStyledText::holds(const std::vector<kelvane::Segment>& runs, LineType lineType) const {
    // Equal sizes let the loop index both vectors. Run boundaries count: "ab" in one run differs
    // from "a" followed by "b".
    if (lineType != lineType_ || runs.size() != runs_.size()) return false;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].isHighlighted != runs_[i].isHighlighted || runs[i].text != runs_[i].text) return false;
    }
    return true;
}

}  // namespace nemora
