#pragma once

#include "Core/Services/Analytics/RawValueEnum.h"

namespace nemora {

// A dialog or request shown because of a git operation.
enum class AnalyticsGitOperationPrompt {
    authRequired,
    createRemote,
    forceAbortMerge,
    forcePush,
    pullRejected,
};

template <>
struct RawValues<AnalyticsGitOperationPrompt> {
    static constexpr const char* values[] = {
        "auth_required",
        "create_remote",
        "force_abort_merge",
        "force_push",
        "pull_rejected",
    };
};

}  // namespace nemora
