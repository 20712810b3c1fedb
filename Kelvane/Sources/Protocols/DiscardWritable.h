#pragma once

#include "Diffing/DiffHunk.h"
#include "Models/WorkingTreeFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class DiscardWritable {
public:
    virtual ~DiscardWritable() = default;

    virtual void discardFile(const std::string& path) = 0;
    virtual void discardAllFiles() = 0;
    virtual void discardHunk(const DiffHunk& hunk, const WorkingTreeFile& file) = 0;
    virtual void discardUnstagedChanges() = 0;
    // Drops the staged and unstaged changes of one file: a file that HEAD does
    // not have leaves the index and the disk, any other is reset and restored.
    virtual void discardStagedFile(const std::string& path) = 0;
};

}  // namespace kelvane
