#pragma once

#include "Core/Git/ConflictBatchResolveProgress.h"

#include <kelvane/Models/WorkingTreeFile.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace nemora {

// One round of resolving conflicted files by the language model: the round
// replaces the progress's files by the given ones, all pending, sets the phase
// to resolving, and resolves them. It stops early when the progress's task
// token is cancelled. A new flow is made for every run and outlives nothing.
class ConflictBatchResolveFlowProtocol {
public:
    enum class RoundOutcome {
        allResolved,     // every file ended resolved
        needsAttention,  // at least one file ended otherwise (review, failed, not a content conflict...)
        cancelled,       // the task was cancelled or a file ended cancelled
    };

    using Factory = std::function<std::unique_ptr<ConflictBatchResolveFlowProtocol>()>;

    virtual ~ConflictBatchResolveFlowProtocol() = default;

    // The progress outlives the returned task.
    virtual QCoro::Task<RoundOutcome> resolveRound(std::vector<kelvane::WorkingTreeFile> files,
                                                   ConflictBatchResolveProgress& progress) = 0;
};

}  // namespace nemora
