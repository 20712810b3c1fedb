/*
 * Gives each operation that can stop on conflicts the text it is reported under.
 */
#pragma once

#include "Core/Services/Analytics/RawValueEnum.h"

namespace nemora {

// The operation that stopped on conflicts.
enum class AnalyticsConflictOperation {
    merge,
    rebase,
    cherryPick,
    revert,
    stash,
    unknown,
};

template <>
struct RawValues<AnalyticsConflictOperation> {
    // Listed in the order of the enumerators: cherryPick is third, and so is "cherry_pick".
    static constexpr const char* values[] = {
        "merge",
        "rebase",
        "cherry_pick",
        "revert",
        "stash",
        "unknown",
    };
};

}  // namespace nemora
