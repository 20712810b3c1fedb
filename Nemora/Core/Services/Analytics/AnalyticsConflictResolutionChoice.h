#pragma once

#include "Core/Services/Analytics/RawValueEnum.h"

namespace nemora {

// The choice taken for a file deleted on one side.
enum class AnalyticsConflictResolutionChoice {
    keepFile,
    deleteFile,
    keepBase,
};

template <>
struct RawValues<AnalyticsConflictResolutionChoice> {
    static constexpr const char* values[] = {
        "keep_file",
        "delete_file",
        "keep_base",
    };
};

}  // namespace nemora
