#pragma once

#include "Core/Services/Analytics/RawValueEnum.h"

namespace nemora {

// The list a selected file belongs to.
enum class AnalyticsFileSelectionArea {
    workingTree,
    staged,
    unstaged,
    commit,
    conflict,
};

template <>
struct RawValues<AnalyticsFileSelectionArea> {
    static constexpr const char* values[] = {
        "working_tree",
        "staged",
        "unstaged",
        "commit",
        "conflict",
    };
};

}  // namespace nemora
