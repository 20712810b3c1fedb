#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

// One progress line of a clone, e.g. "Receiving objects:  45% (450/1000), 1.20 MiB".
struct CloneProgress {
    // The phase: the text before the first colon, or the whole line without one.
    std::string stage;
    std::optional<std::int64_t> percent;
    std::optional<std::int64_t> completed;
    std::optional<std::int64_t> total;

    // Nothing for a blank line or one with an empty stage. Error lines
    // ("fatal: ...") parse like any other line.
    static std::optional<CloneProgress> parse(std::string_view line);

    friend bool operator==(const CloneProgress&, const CloneProgress&) = default;
};

}  // namespace kelvane
