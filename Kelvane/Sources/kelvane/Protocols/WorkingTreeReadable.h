#pragma once

#include <kelvane/Models/WorkingTreeStatus.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class WorkingTreeReadable {
public:
    virtual ~WorkingTreeReadable() = default;

    virtual WorkingTreeStatus getWorkingTreeStatus() = 0;
    // Throws GitError::notARepository unless the folder is the top of a work
    // tree: git names every path from there.
    virtual void requireWorkTreeTop() = 0;
};

}  // namespace kelvane
