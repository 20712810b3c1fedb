/*
 * Abstract read access to the working tree's status, one of the bases of GitRepositoryProtocol.
 */
#pragma once

#include "Models/WorkingTreeStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class WorkingTreeReadable {
public:
    virtual ~WorkingTreeReadable() = default;

    virtual WorkingTreeStatus getWorkingTreeStatus() = 0;
};

}  // namespace kelvane
