/*
 * Merges a branch into HEAD; `noFastForward` asks for a merge commit even when avoidable.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class MergeWritable {
public:
    virtual ~MergeWritable() = default;

    virtual void merge(const std::string& branch, bool noFastForward) = 0;
};

}  // namespace kelvane
