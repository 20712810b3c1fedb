#pragma once

#include <kelvane/GitIndexReader/FileMode.h>

#include <string>

namespace kelvane {

// A path's entry in the index as a discard found it, enough to put it back:
// its object and mode, or only the intent to add it (`add -N`).
struct StagedEntry {
    std::string objectId;
    FileMode mode = FileMode::regular;
    bool intentToAdd = false;

    friend bool operator==(const StagedEntry&, const StagedEntry&) = default;
};

}  // namespace kelvane
