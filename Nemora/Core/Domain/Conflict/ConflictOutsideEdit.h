#pragma once

#include <string>

namespace nemora {

// A find-and-replace edit of a conflicted file outside its conflict blocks,
// proposed with a resolution: `find` must occur exactly once there.
struct ConflictOutsideEdit {
    std::string find;
    std::string replace;

    friend bool operator==(const ConflictOutsideEdit&, const ConflictOutsideEdit&) = default;
};

}  // namespace nemora
