/*
 * Adds an ignore rule; the argument is a pattern, not a literal path.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class IgnoreWritable {
public:
    virtual ~IgnoreWritable() = default;

    virtual void ignore(const std::string& pattern) = 0;
};

}  // namespace kelvane
