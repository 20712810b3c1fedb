/*
 * Abstract reset to a target in a given ResetMode, one of the bases of GitRepositoryProtocol.
 */
#pragma once

#include "Models/ResetMode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class ResetWritable {
public:
    virtual ~ResetWritable() = default;

    virtual void reset(const std::string& target, ResetMode mode) = 0;
};

}  // namespace kelvane
