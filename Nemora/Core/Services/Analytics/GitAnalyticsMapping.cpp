/*
 * Translates git engine and interface state into the enumerations that analytics events carry,
 * through free functions that keep no state.
 */
#include "Core/Services/Analytics/GitAnalyticsMapping.h"

namespace nemora {

AnalyticsConflictOperation analyticsConflictOperation(std::optional<kelvane::ConflictOperation> operation) {
    if (!operation) return AnalyticsConflictOperation::unknown;
    switch (*operation) {
    case kelvane::ConflictOperation::merge: return AnalyticsConflictOperation::merge;
    case kelvane::ConflictOperation::cherryPick: return AnalyticsConflictOperation::cherryPick;
    case kelvane::ConflictOperation::revert: return AnalyticsConflictOperation::revert;
    case kelvane::ConflictOperation::rebase: return AnalyticsConflictOperation::rebase;
    }
    // Reached for a value outside the four named cases; with no default label, compilers can warn
    // when the engine's enumeration gains a case.
    return AnalyticsConflictOperation::unknown;
}

AnalyticsDiffMode analyticsDiffMode(bool isSplitView) {
    return isSplitView ? AnalyticsDiffMode::split : AnalyticsDiffMode::unified;
}

AnalyticsFileSelectionArea analyticsSelectionArea(const GitFile& file) {
    switch (file.kind()) {
    case GitFile::Case::committed: return AnalyticsFileSelectionArea::commit;
    case GitFile::Case::staged: return AnalyticsFileSelectionArea::staged;
    case GitFile::Case::unstaged: {
        const auto& unstaged = file.workingTreeFile()->unstaged();
        // The change may be absent, so it is tested before it is read; a file without one counts
        // as unstaged rather than conflict.
        const bool conflicted = unstaged && unstaged->is(kelvane::GitChangeType::Case::conflicted);
        return conflicted ? AnalyticsFileSelectionArea::conflict : AnalyticsFileSelectionArea::unstaged;
    }
    }
    return AnalyticsFileSelectionArea::unstaged;
}

}  // namespace nemora
