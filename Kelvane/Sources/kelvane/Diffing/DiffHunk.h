#pragma once

#include <kelvane/Diffing/DiffLine.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvane {

// The line git prints after a body line that lacks its final newline.
inline constexpr std::string_view noNewLineMarker = "\\ No newline at end of file";

// One hunk of a unified diff. `header` is git's "@@ -a,b +c,d @@" without the
// context hint, followed by one space.
struct DiffHunk {
    // Which side's last line lacks the final newline. (`new_` because `new`
    // is a keyword.)
    enum class NoNewlineSide { old, new_, both };

    int id = 0;
    std::string header;
    std::vector<DiffLine> lines;
    bool hasNoNewlineAtEnd = false;
    std::optional<NoNewlineSide> noNewlineSide;
    // The bytes git printed for each body line whose text had ill-formed
    // UTF-8 replaced, by line id in rising order: the text is for showing,
    // the bytes for patches. Empty for a well-formed diff.
    std::vector<std::pair<int, std::string>> lineBytes;

    // The line as git printed it, without its marker.
    std::string_view bytesOf(const DiffLine& line) const {
        if (!lineBytes.empty()) {
            auto found = std::lower_bound(lineBytes.begin(), lineBytes.end(), line.id,
                                          [](const auto& entry, int id) { return entry.first < id; });
            if (found != lineBytes.end() && found->first == line.id) return found->second;
        }
        return line.segments.text();
    }

    friend bool operator==(const DiffHunk&, const DiffHunk&) = default;
};

}  // namespace kelvane

template <>
struct std::hash<kelvane::DiffHunk> {
    std::size_t operator()(const kelvane::DiffHunk& hunk) const noexcept {
        std::size_t h = std::hash<int>{}(hunk.id) * 31 + std::hash<std::string>{}(hunk.header);
        for (const auto& line : hunk.lines) h = h * 31 + std::hash<kelvane::DiffLine>{}(line);
        h = h * 31 + (hunk.hasNoNewlineAtEnd ? 1u : 0u);
        return h * 31 + (hunk.noNewlineSide ? static_cast<std::size_t>(*hunk.noNewlineSide) + 1 : 0u);
    }
};
