/*
 * Undoes a whole commit, or a single hunk, whose file is passed separately as `path`.
 */
#pragma once

#include <kelvane/Diffing/DiffHunk.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class RevertWritable {
public:
    virtual ~RevertWritable() = default;

    virtual void revertCommit(const std::string& commitHash) = 0;
    virtual void revertHunk(const DiffHunk& hunk, const std::string& path) = 0;
};

}  // namespace kelvane
