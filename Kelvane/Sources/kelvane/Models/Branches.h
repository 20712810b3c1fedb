#pragma once

#include <kelvane/Models/GitRef.h>

#include <optional>
#include <string>
#include <vector>

namespace kelvane {

// The repository's branch refs split into local and remote ones; `current` is
// the short name HEAD points to, none when HEAD is detached.
struct Branches {
    std::vector<GitRef> local;
    std::vector<GitRef> remote;
    std::optional<std::string> current;

    friend bool operator==(const Branches&, const Branches&) = default;
};

}  // namespace kelvane
