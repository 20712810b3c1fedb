/*
 * Defines an enumeration and the lookup table that turns its cases into text.
 */
#pragma once

#include "Core/Services/Analytics/RawValueEnum.h"

namespace nemora {

// How a failure was handled; the "outcome" value of a crash record.
enum class CrashReportOutcome {
    authRequired,
    createRemotePrompt,
    forceAbortMergePrompt,
    forcePushPrompt,
    pullRejectedPrompt,
    conflict,
    operationContinueFailed,
    backgroundRefreshFailed,
    postOperationRefreshFailed,
    presented,
};

template <>
struct RawValues<CrashReportOutcome> {
    // Looked up by the case's integer value, so both lists must keep the same order:
    // forcePushPrompt is 3 and reads the fourth entry, "force_push_prompt".
    static constexpr const char* values[] = {
        "auth_required",
        "create_remote_prompt",
        "force_abort_merge_prompt",
        "force_push_prompt",
        "pull_rejected_prompt",
        "conflict",
        "operation_continue_failed",
        "background_refresh_failed",
        "post_operation_refresh_failed",
        "presented",
    };
};

}  // namespace nemora
