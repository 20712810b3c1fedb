#pragma once

#include <string>
#include <vector>

namespace nemora {

// The file lines shown with one conflict block: at most a few lines on each
// side, in file order, ending at a neighbouring block's marker line.
struct HunkContext {
    std::vector<std::string> before;
    std::vector<std::string> after;

    friend bool operator==(const HunkContext&, const HunkContext&) = default;
};

}  // namespace nemora
