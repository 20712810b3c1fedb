#pragma once

#include "Diffing/Segment.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kelvane {

// One body line of a hunk, without its leading marker character. The
// concatenated segment texts are always the line's text.
struct DiffLine {
    enum class LineType { added, removed, unchanged };

    int id = 0;
    LineType type = LineType::unchanged;
    std::vector<Segment> segments;

    std::string text() const {
        std::string result;
        for (const auto& segment : segments) result += segment.text;
        return result;
    }

    friend bool operator==(const DiffLine&, const DiffLine&) = default;
};

}  // namespace kelvane

template <>
struct std::hash<kelvane::DiffLine> {
    std::size_t operator()(const kelvane::DiffLine& line) const noexcept {
        std::size_t h = std::hash<int>{}(line.id) * 31 + static_cast<std::size_t>(line.type);
        for (const auto& segment : line.segments) h = h * 31 + std::hash<kelvane::Segment>{}(segment);
        return h;
    }
};
