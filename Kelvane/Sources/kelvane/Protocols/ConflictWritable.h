/*
 * Lets a caller end or resume a stopped operation; no argument says which one it is.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class ConflictWritable {
public:
    virtual ~ConflictWritable() = default;

    virtual void abortOperation() = 0;
    virtual void continueOperation() = 0;
    virtual void skipOperation() = 0;
};

}  // namespace kelvane
