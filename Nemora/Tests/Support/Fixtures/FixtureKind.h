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
    // The standard history plus what others could put in a clone to deceive
    // or to inject markup: file names with bidirectional controls, a line
    // break and markup, a commit whose title, body and author are markup or
    // reorder themselves, branches and a tag named alike, and a local remote
    // "hostile" whose hook answers every push with markup on its error output.
    hostile,
};

// The name the command line uses: "standard", "merge-conflict", "large-history",
// "hostile".
std::string_view fixtureKindName(FixtureKind kind);
std::optional<FixtureKind> fixtureKindNamed(std::string_view name);

}  // namespace nemora::fixtures
