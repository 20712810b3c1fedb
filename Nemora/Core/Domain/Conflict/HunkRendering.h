#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nemora {

// What a rendering writes for one hunk: chosen lines in place of the block,
// or the block again with its markers.
struct HunkRendering {
    std::optional<std::vector<std::string>> resolvedLines;  // none: unresolved

    static HunkRendering resolved(std::vector<std::string> lines) { return {std::move(lines)}; }
    static HunkRendering unresolved() { return {}; }

    bool isResolved() const { return resolvedLines.has_value(); }

    friend bool operator==(const HunkRendering&, const HunkRendering&) = default;
};

}  // namespace nemora
