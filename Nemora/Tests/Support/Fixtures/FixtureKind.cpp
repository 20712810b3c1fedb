/*
 * Translates between fixture kinds and their names by searching one table in either direction, so
 * the two functions cannot disagree.
 */
#include "Support/Fixtures/FixtureKind.h"

#include <array>
#include <utility>

namespace nemora::fixtures {

namespace {

constexpr std::array<std::pair<FixtureKind, std::string_view>, 4> names{{
    {FixtureKind::standard, "standard"},
    {FixtureKind::mergeConflict, "merge-conflict"},
    {FixtureKind::largeHistory, "large-history"},
    {FixtureKind::hostile, "hostile"},
}};

}  // namespace

std::string_view fixtureKindName(FixtureKind kind) {
    for (const auto& [k, name] : names) {
        if (k == kind) return name;
    }
    // Reached only for a value without a row in the table.
    return {};
}

std::optional<FixtureKind> fixtureKindNamed(std::string_view name) {
    for (const auto& [kind, n] : names) {
        if (n == name) return kind;
    }
    // The match is exact, so "Standard" finds nothing.
    return std::nullopt;
}

}  // namespace nemora::fixtures
