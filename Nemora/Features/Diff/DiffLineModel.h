#pragma once

#include <cstdint>
#include <optional>

namespace nemora {

// One display row of a diff pane: the line's number in the old and in the
// new version of the file (none where that version lacks the line).
struct DiffLineModel {
    std::optional<std::int64_t> oldNum;
    std::optional<std::int64_t> newNum;

    friend bool operator==(const DiffLineModel&, const DiffLineModel&) = default;
};

}  // namespace nemora
