/*
 * Replays commits onto `onto`; `branch` is optional, as git's rebase defaults to the current
 * branch.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class RebaseWritable {
public:
    virtual ~RebaseWritable() = default;

    virtual void rebase(const std::optional<std::string>& branch, const std::string& onto) = 0;
};

}  // namespace kelvane
