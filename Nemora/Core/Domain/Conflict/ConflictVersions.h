#pragma once

#include <optional>
#include <string>

namespace nemora {

// The three index stages of a conflicted path, as text for the editor (bytes
// that are not UTF-8 replaced) or byte for byte, as the reader says; a
// missing stage is none.
struct ConflictVersions {
    std::optional<std::string> base;
    std::optional<std::string> ours;
    std::optional<std::string> theirs;

    friend bool operator==(const ConflictVersions&, const ConflictVersions&) = default;
};

}  // namespace nemora
