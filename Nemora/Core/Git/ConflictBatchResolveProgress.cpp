/*
 * Holds the state of a batch resolve and signals its changes to observers. Round, phase and
 * visibility signal only when the value differs, while file and task writes signal each time. The
 * counts, the fraction and the summaries are computed from the file list on request, so they
 * cannot drift from it.
 */
#include "Core/Git/ConflictBatchResolveProgress.h"

#include "Core/Utilities/Observable.h"

#include <algorithm>

namespace nemora {

void ConflictBatchResolveProgress::setFiles(std::vector<FileProgress> files) {
    // Per-file states change in place during a round; every write notifies.
    files_ = std::move(files);
    emit filesChanged();
}

void ConflictBatchResolveProgress::setFile(std::size_t index, FileProgress file) {
    if (index >= files_.size()) return;
    files_[index] = std::move(file);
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

void ConflictBatchResolveProgress::setTask(std::optional<base::CancellationToken> task) {
    task_ = std::move(task);
    // Emitted without a comparison, so setting the same token again also notifies.
    emit taskChanged();
}

int ConflictBatchResolveProgress::settledCount() const {
    return static_cast<int>(
        std::count_if(files_.begin(), files_.end(), [](const FileProgress& file) { return file.state.isSettled(); }));
}

double ConflictBatchResolveProgress::estimatedFraction(TimePoint now) const {
    if (files_.empty()) return 0;
    // A model answer takes about a minute; a file never looks done before it is.
    constexpr double expectedSeconds = 60;
    // The cap holds back the last tenth until the file settles, however long the answer takes.
    constexpr double resolvingCap = 0.9;
    double done = 0;
    for (const auto& file : files_) {
        switch (file.state.kind) {
            case FileState::Case::pending:
                break;
            case FileState::Case::resolving: {
                const double elapsed =
                    file.startedAt ? std::chrono::duration<double>(now - *file.startedAt).count() : 0.0;
                // The lower bound covers a `now` taken before the start. With four files, one
                // resolved (1), one resolving for 30 s (0.5), one for 90 s (0.9) and one pending
                // (0), the result is 2.4 / 4 = 0.6.
                done += std::clamp(elapsed / expectedSeconds, 0.0, resolvingCap);
                break;
            }
            // Every settled state counts whole, failed and cancelled ones too, matching
            // isSettled().
            default:
                done += 1;
        }
    }
    return done / static_cast<double>(files_.size());
}

std::optional<ConflictResolveSummary> ConflictBatchResolveProgress::summary(const std::string& path) const {
    for (const auto& file : files_) {
        if (file.file.path() == path && file.state.kind == FileState::Case::needsReview) return file.state.summary;
    }
    return std::nullopt;
}

void ConflictBatchResolveProgress::markDeleted(const std::string& path) {
    const auto it =
        std::find_if(files_.begin(), files_.end(), [&](const FileProgress& file) { return file.file.path() == path; });
    if (it == files_.end()) return;
    // Replaces the whole state, so an earlier message or summary is dropped and the file counts as
    // settled.
    it->state = FileState::of(FileState::Case::deleted);
    emit filesChanged();
}

void ConflictBatchResolveProgress::cancel() {
    // Only requests the stop; the phase and file states stay as they are until they are set
    // separately.
    if (task_) task_->cancel();
}

// Repeating the same finish emits nothing, but a different one does, since finished phases also
// compare their finish.
void ConflictBatchResolveProgress::finish(Finish finish) { setPhase(Phase::finishedWith(finish)); }

}  // namespace nemora
