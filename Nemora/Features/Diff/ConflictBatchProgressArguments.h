#pragma once

#include <kelvane/Models/WorkingTreeFile.h>

#include <functional>
#include <set>
#include <string>

namespace nemora {

class ConflictBatchResolveProgress;

// What the diff overlay hands the batch-resolution progress screen.
struct ConflictBatchProgressArguments {
    ConflictBatchResolveProgress* progress = nullptr;
    // The paths that still have conflicts, read when asked.
    std::function<std::set<std::string>()> conflictedPaths;
    std::function<void()> onCancel;
    std::function<void()> onClose;
    std::function<void()> onResume;
    // Opens the row's file in the conflict editor.
    std::function<void(const kelvane::WorkingTreeFile&)> onOpen;
    // Keep or delete the file of a modify/delete conflict.
    std::function<void(const kelvane::WorkingTreeFile&)> onKeep;
    std::function<void(const kelvane::WorkingTreeFile&)> onDelete;
};

}  // namespace nemora
