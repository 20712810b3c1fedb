#pragma once

#include <string>

namespace kelvane {

// A file whose mode changed, as git writes the two modes ("100644", "100755").
struct FileModeChange {
    std::string oldMode;
    std::string newMode;

    friend bool operator==(const FileModeChange&, const FileModeChange&) = default;
};

}  // namespace kelvane
