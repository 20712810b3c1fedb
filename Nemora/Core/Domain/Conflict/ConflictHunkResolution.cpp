/*
 * Gives a resolution's text as lines, and lowers its confidence on a copy that leaves the original
 * unchanged.
 */
#include "Core/Domain/Conflict/ConflictHunkResolution.h"

#include "Core/Domain/Conflict/ConflictParser.h"

#include <algorithm>

namespace nemora {

std::vector<std::string> ConflictHunkResolution::resolvedLines() const {
    if (resolvedText.empty()) return {};
    return ConflictParser::splitLines(resolvedText);
}

ConflictHunkResolution ConflictHunkResolution::downgraded(double cap, std::string_view note) const {
    ConflictHunkResolution copy = *this;
    // A cap of 0.5 turns 0.9 into 0.5 but leaves 0.3, so confidence never rises.
    copy.confidence = std::min(confidence, cap);
    copy.explanation += " [";
    copy.explanation += note;
    copy.explanation += "]";
    return copy;
}

}  // namespace nemora
