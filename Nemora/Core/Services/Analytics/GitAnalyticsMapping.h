#pragma once

#include "Core/Domain/GitFile.h"
#include "Core/Services/Analytics/AnalyticsConflictOperation.h"
#include "Core/Services/Analytics/AnalyticsDiffMode.h"
#include "Core/Services/Analytics/AnalyticsFileSelectionArea.h"
#include <kelvane/Models/ConflictOperation.h>

#include <optional>

namespace nemora {

// The engine's operation in progress; none is `unknown` (`stash` is never produced).
AnalyticsConflictOperation analyticsConflictOperation(std::optional<kelvane::ConflictOperation> operation);

AnalyticsDiffMode analyticsDiffMode(bool isSplitView);

// committed rows: commit; staged rows: staged; unstaged rows: conflict when
// their unstaged change is a conflict, else unstaged.
AnalyticsFileSelectionArea analyticsSelectionArea(const GitFile& file);

}  // namespace nemora
