#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nemora::fixtures {

// The repositories the fixture builder makes.
enum class FixtureKind {
    // Branches, tags, a merge, a stash, staged, unstaged and untracked changes
    // and a bare origin behind a GitHub address with tracking branches.
    standard,
    // The same history stopped in a merge with several conflicted files.
    mergeConflict,
    // A generated history of 50,000 commits with the same isolation and origin.
    largeHistory,
};

// The name the command line uses: "standard", "merge-conflict", "large-history".
std::string_view fixtureKindName(FixtureKind kind);
std::optional<FixtureKind> fixtureKindNamed(std::string_view name);

}  // namespace nemora::fixtures
