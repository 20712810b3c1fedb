#pragma once

#include "Core/Domain/Conflict/ConflictResolveSummary.h"
#include "Core/Utilities/Cancellation.h"

#include <kelvane/Models/WorkingTreeFile.h>

#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace nemora {

// The progress of resolving many conflicted files at once: the files of the
// current round, the round number, where the flow stands, whether its sheet is
// shown, and the token of the running flow. GUI thread.
class ConflictBatchResolveProgress : public QObject {
    Q_OBJECT

public:
    // Where one file stands. `message` is set for `failed` only, `summary`
    // for `needsReview` only.
    struct FileState {
        enum class Case { needsReview, failed, pending, resolving, resolved, notContentConflict, deleted, cancelled };
        Case kind = Case::pending;
        QString message;
        std::optional<ConflictResolveSummary> summary;

        static FileState of(Case kind) { return FileState{kind, {}, std::nullopt}; }
        static FileState needsReview(ConflictResolveSummary summary) {
            return FileState{Case::needsReview, {}, std::move(summary)};
        }
        static FileState failed(QString message) { return FileState{Case::failed, std::move(message), std::nullopt}; }

        bool isSettled() const { return kind != Case::pending && kind != Case::resolving; }
        friend bool operator==(const FileState&, const FileState&) = default;
    };

    using TimePoint = std::chrono::steady_clock::time_point;

    struct FileProgress {
        kelvane::WorkingTreeFile file;
        FileState state;
        std::optional<TimePoint> startedAt;  // when it began resolving in this round
    };

    enum class Finish { needsAttention, cancelled, failed };

    struct Phase {
        enum class Case { finished, resolving, continuing };
        Case kind = Case::resolving;
        Finish finish = Finish::needsAttention;  // meaningful when finished

        static Phase finishedWith(Finish finish) { return Phase{Case::finished, finish}; }
        friend bool operator==(const Phase& a, const Phase& b) {
            return a.kind == b.kind && (a.kind != Case::finished || a.finish == b.finish);
        }
    };

    explicit ConflictBatchResolveProgress(QObject* parent = nullptr) : QObject(parent) {}

    const std::vector<FileProgress>& files() const { return files_; }
    int round() const { return round_; }
    Phase phase() const { return phase_; }
    bool isPresented() const { return isPresented_; }
    const std::optional<base::CancellationToken>& task() const { return task_; }

    void setFiles(std::vector<FileProgress> files);
    // Replaces one entry of the round; an index outside the list changes nothing.
    void setFile(std::size_t index, FileProgress file);
    void setRound(int round);
    void setPhase(Phase phase);
    void setIsPresented(bool presented);
    void setTask(std::optional<base::CancellationToken> task);

    bool isRunning() const { return phase_.kind != Phase::Case::finished; }
    // The shown sheet of a batch that stopped on files needing attention
    // offers to continue the operation itself.
    bool offersContinue() const { return isPresented_ && phase_ == Phase::finishedWith(Finish::needsAttention); }
    int settledCount() const;
    // The share of the round done at `now`, 0 to 1: a settled file counts
    // whole, a resolving one by its time so far against a minute, never more
    // than 0.9 until it settles.
    double estimatedFraction(TimePoint now) const;
    // The suggestions left for the file when it was written for review; none
    // for any other state or an unknown path.
    std::optional<ConflictResolveSummary> summary(const std::string& path) const;
    // The user deleted the file from the sheet; an unknown path changes nothing.
    void markDeleted(const std::string& path);

    // Cancels the running flow's token, when there is one.
    void cancel();
    void finish(Finish finish);

signals:
    void filesChanged();
    void roundChanged();
    void phaseChanged();
    void isPresentedChanged();
    void taskChanged();

private:
    std::vector<FileProgress> files_;
    int round_ = 1;
    Phase phase_;
    bool isPresented_ = true;
    std::optional<base::CancellationToken> task_;
};

}  // namespace nemora
