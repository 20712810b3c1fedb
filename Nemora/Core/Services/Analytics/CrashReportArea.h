#pragma once

#include "Core/Services/Analytics/RawValueEnum.h"

namespace nemora {

// Where a crash record comes from; the "area" value of a crash record.
enum class CrashReportArea {
    bootstrap,
    repoSessionStart,
    workspaceOpen,
    clone,
    repositoryAction,
    remoteRefresh,
    workingTreeWatcher,
};

template <>
struct RawValues<CrashReportArea> {
    static constexpr const char* values[] = {
        "bootstrap",
        "repo_session_start",
        "workspace_open",
        "clone",
        "repository_action",
        "remote_refresh",
        "working_tree_watcher",
    };
};

}  // namespace nemora
