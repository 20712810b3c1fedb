#pragma once

#include "Core/Services/Analytics/RawValueEnum.h"

namespace nemora {

// Why a repository was closed.
enum class AnalyticsWorkspaceCloseReason {
    user,
    signOut,
};

template <>
struct RawValues<AnalyticsWorkspaceCloseReason> {
    static constexpr const char* values[] = {
        "user",
        "sign_out",
    };
};

}  // namespace nemora
