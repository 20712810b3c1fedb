#pragma once

#include "Core/Git/RebaseRange.h"
#include "Core/Services/Analytics/AnalyticsGitOperation.h"
#include "Core/Services/Analytics/AnalyticsSource.h"
#include "Features/Diff/DiffLineModel.h"

#include "Diffing/DiffHunk.h"
#include "Models/ResetMode.h"
#include "Models/WorkingTreeFile.h"

#include <QCoroTask>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nemora {

class AnalyticsReporting;
class Clock;
class RepositoryActionErrorRouter;
class RepositoryContext;
class RepositorySelectionController;
class RepositoryUIState;

// The one way the repository screen runs a user's git action: each action is
// timed, its start and outcome reported, and its failure handed to the error
// router. No action throws; each returns whether its git work succeeded (false
// also for an action that ended before running anything). Actions are not
// serialised. GUI thread; the collaborators must outlive it.
class RepositoryActions : public QObject {
    Q_OBJECT

public:
    RepositoryActions(RepositoryContext& context, RepositoryUIState& uiState, RepositorySelectionController& selection,
                      RepositoryActionErrorRouter& errorRouter, AnalyticsReporting& analyticsReporter, Clock& clock,
                      QObject* parent = nullptr);

    // Branches, commits and history.
    QCoro::Task<bool> commit(std::string message, AnalyticsSource source);
    QCoro::Task<bool> checkoutBranch(std::string name, bool createNew, AnalyticsSource source);
    QCoro::Task<bool> checkoutMatchingRemote(std::string branch, AnalyticsSource source);
    QCoro::Task<bool> createBranchFromCommit(std::string name, std::string commit, AnalyticsSource source);
    QCoro::Task<bool> deleteBranch(std::string name, AnalyticsSource source);
    QCoro::Task<bool> merge(std::string branch, AnalyticsSource source);
    QCoro::Task<bool> merge(std::string branch, std::string into, AnalyticsSource source);
    // Presents the summary of what the rebase rewrote once it finished.
    QCoro::Task<bool> rebase(std::optional<std::string> branch, std::string onto, AnalyticsSource source);
    QCoro::Task<bool> reset(std::string target, kelvane::ResetMode mode, AnalyticsSource source);
    QCoro::Task<bool> resetCurrentBranchToRemote(std::string ref, AnalyticsSource source);
    QCoro::Task<bool> cherryPick(std::string hash, AnalyticsSource source);
    QCoro::Task<bool> revertCommit(std::string hash, AnalyticsSource source);

    // Files.
    QCoro::Task<bool> stageFile(std::string path, AnalyticsSource source);
    QCoro::Task<bool> unstageFile(std::string path, AnalyticsSource source);
    QCoro::Task<bool> stageFiles(std::vector<std::string> paths, AnalyticsSource source);
    QCoro::Task<bool> unstageFiles(std::vector<std::string> paths, AnalyticsSource source);
    QCoro::Task<bool> stageAllFiles(AnalyticsSource source);
    QCoro::Task<bool> unstageAllFiles(AnalyticsSource source);
    QCoro::Task<bool> stageHunk(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file, AnalyticsSource source);
    QCoro::Task<bool> unstageHunk(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file, AnalyticsSource source);
    QCoro::Task<bool> stageLine(std::int64_t lineIndex, DiffLineModel line, kelvane::DiffHunk hunk,
                                kelvane::WorkingTreeFile file, AnalyticsSource source);
    QCoro::Task<bool> unstageLine(std::int64_t lineIndex, DiffLineModel line, kelvane::DiffHunk hunk,
                                  kelvane::WorkingTreeFile file, AnalyticsSource source);
    QCoro::Task<bool> discardFile(std::string path, AnalyticsSource source);
    QCoro::Task<bool> discardStagedFile(std::string path, AnalyticsSource source);
    QCoro::Task<bool> discardHunk(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file, AnalyticsSource source);
    QCoro::Task<bool> revertHunk(kelvane::DiffHunk hunk, std::string path, AnalyticsSource source);
    QCoro::Task<bool> discardAllFiles(AnalyticsSource source);
    QCoro::Task<bool> discardUnstagedChanges(AnalyticsSource source);
    QCoro::Task<bool> ignore(std::string pattern, AnalyticsSource source);

    // Stashes; `index` 0 is the newest.
    QCoro::Task<bool> stashFile(std::string path, std::optional<std::string> message, AnalyticsSource source);
    QCoro::Task<bool> stashFiles(std::vector<std::string> paths, std::optional<std::string> message,
                                 AnalyticsSource source);
    QCoro::Task<bool> dropStash(std::int64_t index, AnalyticsSource source);
    QCoro::Task<bool> popStash(std::int64_t index, AnalyticsSource source);
    QCoro::Task<bool> applyStash(std::int64_t index, AnalyticsSource source);

    // When no git operation is in progress any more, presents the summary of
    // the rebase over `range` (or clears it when there is nothing to review).
    // Without a range: the range the stopped rebase recorded, read now.
    QCoro::Task<void> presentRebaseSummaryIfFinished(std::optional<RebaseRange> range);

private:
    using Body = std::function<QCoro::Task<void>()>;

    // Reports the start, runs the body through the router, reports the
    // outcome; true when the body succeeded.
    QCoro::Task<bool> runGitOperation(AnalyticsGitOperation operation, AnalyticsSource source,
                                      std::optional<std::int64_t> itemCount, Body body);

    RepositoryContext& context_;
    RepositoryUIState& uiState_;
    RepositorySelectionController& selection_;
    RepositoryActionErrorRouter& errorRouter_;
    AnalyticsReporting& analyticsReporter_;
    Clock& clock_;
};

}  // namespace nemora
