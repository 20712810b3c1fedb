#pragma once

#include "Core/Utilities/Cancellation.h"

#include "Models/WorkingTreeFile.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace nemora {

// The progress of resolving many conflicted files at once: the files of the
// current round, the round number, where the flow stands, whether its sheet is
// shown, and the token of the running flow. GUI thread.
class ConflictBatchResolveProgress : public QObject {
    Q_OBJECT

public:
    // Where one file stands. `message` is set for `failed` only.
    struct FileState {
        enum class Case { needsReview, failed, pending, resolving, resolved, notContentConflict, deleted, cancelled };
        Case kind = Case::pending;
        QString message;

        bool isSettled() const { return kind != Case::pending && kind != Case::resolving; }
        friend bool operator==(const FileState&, const FileState&) = default;
    };

    struct FileProgress {
        kelvane::WorkingTreeFile file;
        FileState state;
        std::optional<std::chrono::steady_clock::time_point> startedAt;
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
    const std::optional<CancellationToken>& task() const { return task_; }

    void setFiles(std::vector<FileProgress> files);
    void setRound(int round);
    void setPhase(Phase phase);
    void setIsPresented(bool presented);
    void setTask(std::optional<CancellationToken> task);

    bool isRunning() const { return phase_.kind != Phase::Case::finished; }
    // The shown sheet of a batch that stopped on files needing attention
    // offers to continue the operation itself.
    bool offersContinue() const { return isPresented_ && phase_ == Phase::finishedWith(Finish::needsAttention); }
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
    std::optional<CancellationToken> task_;
};

}  // namespace nemora
