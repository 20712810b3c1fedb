#pragma once

#include <kelvane/Models/ResetMode.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class ResetWritable {
public:
    virtual ~ResetWritable() = default;

    virtual void reset(const std::string& target, ResetMode mode) = 0;
    // Moves the branch, index and files to `target` like a hard reset, but keeps
    // local changes to files the move does not touch; when one would be
    // overwritten it refuses and changes nothing.
    virtual void resetKeepingChanges(const std::string& target) = 0;
};

}  // namespace kelvane
