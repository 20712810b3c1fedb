#pragma once

#include <kelvane/Diffing/SegmentList.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kelvane {

// One body line of a hunk, without its leading marker character. The
// concatenated segment texts are always the line's text.
struct DiffLine {
    enum class LineType : std::uint8_t { added, removed, unchanged };

    int id = 0;
    LineType type = LineType::unchanged;
    SegmentList segments;

    std::string text() const { return std::string(segments.text()); }

    friend bool operator==(const DiffLine&, const DiffLine&) = default;
};

}  // namespace kelvane

template <>
struct std::hash<kelvane::DiffLine> {
    std::size_t operator()(const kelvane::DiffLine& line) const noexcept {
        std::size_t h = std::hash<int>{}(line.id) * 31 + static_cast<std::size_t>(line.type);
        // As std::hash<Segment> of each segment, without making one.
        for (std::size_t i = 0; i < line.segments.size(); ++i) {
            std::size_t s = std::hash<int>{}(static_cast<int>(i)) * 31 + std::hash<std::string_view>{}(line.segments.textAt(i));
            h = h * 31 + (s * 31 + (line.segments.isHighlightedAt(i) ? 1u : 0u));
        }
        return h;
    }
};
