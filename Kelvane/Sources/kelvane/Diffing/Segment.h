#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kelvane {

// One piece of a diff line's text; highlighted when the word comparison found
// the token changed.
struct Segment {
    int id = 0;
    std::string text;
    bool isHighlighted = false;

    friend bool operator==(const Segment&, const Segment&) = default;
};

}  // namespace kelvane

template <>
struct std::hash<kelvane::Segment> {
    std::size_t operator()(const kelvane::Segment& segment) const noexcept {
        std::size_t h = std::hash<int>{}(segment.id);
        h = h * 31 + std::hash<std::string>{}(segment.text);
        return h * 31 + (segment.isHighlighted ? 1u : 0u);
    }
};
