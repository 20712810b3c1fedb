#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// One line of a range-diff comparison between an old and a new run of
// commits, with the patch text git prints under it.
struct RangeDiffEntry {
    enum class Change { unchanged, modified, removed, added };

    Change change = Change::unchanged;
    std::optional<std::string> oldCommit;  // none when only in the new run
    std::optional<std::string> newCommit;  // none when only in the old run
    std::string subject;
    std::string patch;

    // Reads the whole output of range-diff (run without colour) into entries in
    // output order. Never fails: lines before the first header are dropped and
    // every other line belongs to the patch of the header above it.
    static std::vector<RangeDiffEntry> parse(std::string_view output);

    friend bool operator==(const RangeDiffEntry&, const RangeDiffEntry&) = default;
};

}  // namespace kelvane
