/*
 * Keeps the state of a batch run and signals its changes: round, phase and presentation only when
 * the value differs, files and task on every set, without comparing.
 */
#include "Features/Conflict/Flows/ConflictBatchResolveProgress.h"

#include "Core/Utilities/Observable.h"

namespace nemora {

void ConflictBatchResolveProgress::setFiles(std::vector<FileProgress> files) {
    // Per-file states change in place during a round; every write notifies.
    files_ = std::move(files);
    emit filesChanged();
}

void ConflictBatchResolveProgress::setRound(int round) {
    if (assignIfChanged(round_, round)) emit roundChanged();
}

void ConflictBatchResolveProgress::setPhase(Phase phase) {
    if (assignIfChanged(phase_, phase)) emit phaseChanged();
}

void ConflictBatchResolveProgress::setIsPresented(bool presented) {
    if (assignIfChanged(isPresented_, presented)) emit isPresentedChanged();
}

void ConflictBatchResolveProgress::setTask(std::optional<CancellationToken> task) {
    task_ = std::move(task);
    emit taskChanged();
}

// Only asks the flow to stop: phase_ and task_ stay as they are until a setter or finish() changes
// them.
void ConflictBatchResolveProgress::cancel() {
    if (task_) task_->cancel();
}

void ConflictBatchResolveProgress::finish(Finish finish) { setPhase(Phase::finishedWith(finish)); }

}  // namespace nemora
