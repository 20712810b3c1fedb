/*
 * Turns the case an event holds into its name by using the variant's index as a position in a
 * table.
 */
#include <kelvane/GitRepository/GitEvent.h>

#include <iterator>

namespace kelvane {

// The names must stand in the order of the alternatives in Value: StartPulling is the second, so
// index 1 gives "startPulling".
const char* GitEvent::caseName() const {
    static constexpr const char* names[] = {
        "startPushing", "startPulling", "startFetching", "startMerging", "startResetting", "startReverting",
        "startDeletingRemoteBranch", "pushed", "fetched", "pulled", "remoteAdded", "fileStaged",
        "fileUnstaged", "fileDiscarded", "hunkStaged", "hunkUnstaged", "hunkDiscarded", "hunkReverted",
        "committed", "branchChanged", "branchDeleted", "resetCompleted", "operationCompleted", "stashed",
        "stashPopped", "stashDropped", "operationContinued", "operationSkipped", "operationAborted",
        "tagCreated", "tagDeleted", "tagPushed", "tagMoved", "ignoreUpdated", "startRebasing",
        "startCherryPicking", "startContinuingOperation", "startAbortingOperation", "startSkippingOperation",
        "allFilesStaged", "allFilesUnstaged", "allFilesDiscarded", "stashApplied",
    };
    // Catches a case added without a name, but not two names in the wrong order.
    static_assert(std::size(names) == caseCount && caseCount == 43);
    return names[value_.index()];
}

}  // namespace kelvane
