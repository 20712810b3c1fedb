#pragma once

#include "Core/Domain/Conflict/DeleteConflictChoice.h"
#include "Core/Domain/Diff/DiffLineModel.h"
#include "Core/Git/ConflictBatchResolveFlowProtocol.h"
#include "Core/Git/RebaseRange.h"
#include "Core/Managers/CarryError.h"
#include "Core/Services/Analytics/AnalyticsGitOperation.h"
#include "Core/Services/Analytics/AnalyticsSource.h"
#include "Core/Utilities/Cancellation.h"

#include <kelvane/Diffing/DiffHunk.h>
#include <kelvane/Models/ResetMode.h>
#include <kelvane/Models/WorkingTreeFile.h>

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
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
// router. No action throws, except base::CancellationError when the facade went
// (the repository closed) while its git work ran; each returns whether its
// git work succeeded (false also for an action that ended before running
// anything). Actions are not serialised. GUI thread; the collaborators must outlive it.
class RepositoryActions : public QObject {
    Q_OBJECT

public:
    // Without `resolveFlows` the language-model resolution starts nothing.
    RepositoryActions(RepositoryContext& context, RepositoryUIState& uiState, RepositorySelectionController& selection,
                      RepositoryActionErrorRouter& errorRouter, AnalyticsReporting& analyticsReporter, Clock& clock,
                      ConflictBatchResolveFlowProtocol::Factory resolveFlows = {}, QObject* parent = nullptr);
    // Cancels a batch resolution still running.
    ~RepositoryActions() override;

    // Branches, commits and history.
    QCoro::Task<bool> commit(std::string message, AnalyticsSource source);
    QCoro::Task<bool> checkoutBranch(std::string name, bool createNew, AnalyticsSource source);
    // `remoteBranch` as the remote branch list shows it ("upstream/main").
    // Refused where `branch` has commits the remote branch lacks, unless the
    // user agreed to lose them with the branch at `droppedTip` (the second
    // form; refused at any other commit).
    QCoro::Task<bool> checkoutMatchingRemote(std::string branch, std::string remoteBranch, AnalyticsSource source);
    QCoro::Task<bool> checkoutMatchingRemoteDroppingCommits(std::string branch, std::string remoteBranch,
                                                            std::optional<std::string> droppedTip,
                                                            AnalyticsSource source);
    // A switch that stopped because uncommitted changes clash with its target,
    // run again carrying them through a stash.
    QCoro::Task<bool> carryChanges(CarryRequest request, AnalyticsSource source);
    QCoro::Task<bool> createBranchFromCommit(std::string name, std::string commit, AnalyticsSource source);
    QCoro::Task<bool> deleteBranch(std::string name, AnalyticsSource source);
    QCoro::Task<bool> merge(std::string branch, AnalyticsSource source);
    QCoro::Task<bool> merge(std::string branch, std::string into, AnalyticsSource source);
    // Presents the summary of what the rebase rewrote once it finished.
    QCoro::Task<bool> rebase(std::optional<std::string> branch, std::string onto, AnalyticsSource source);
    QCoro::Task<bool> reset(std::string target, kelvane::ResetMode mode, AnalyticsSource source);
    // Hard, and only while `branch` is still the current branch.
    QCoro::Task<bool> resetCurrentBranchToRemote(std::string ref, std::string branch, AnalyticsSource source);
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

    // Stashes; `id` is the stash's commit, as the row the user chose showed it.
    QCoro::Task<bool> stashFile(std::string path, std::optional<std::string> message, AnalyticsSource source);
    QCoro::Task<bool> stashFiles(std::vector<std::string> paths, std::optional<std::string> message,
                                 AnalyticsSource source);
    QCoro::Task<bool> dropStash(std::string id, AnalyticsSource source);
    QCoro::Task<bool> popStash(std::string id, AnalyticsSource source);
    QCoro::Task<bool> applyStash(std::string id, AnalyticsSource source);

    // Tags and remote refs. A tag moved with `push` replaces the remote's tag;
    // a failed move pushes nothing.
    QCoro::Task<bool> createTag(std::string name, std::string ref, std::optional<std::string> message,
                                AnalyticsSource source);
    QCoro::Task<bool> deleteTag(std::string name, AnalyticsSource source);
    QCoro::Task<bool> pushTag(std::string name, AnalyticsSource source);
    QCoro::Task<bool> deleteRemoteTag(std::string name, AnalyticsSource source);
    QCoro::Task<bool> moveTag(std::string name, std::string target, bool push, AnalyticsSource source);
    // `name` as the remote branch list shows it ("origin/feature"); with
    // `expectedCommit`, only while the remote still holds that commit.
    QCoro::Task<bool> deleteRemoteBranch(std::string name, std::optional<std::string> expectedCommit,
                                         AnalyticsSource source);

    // Push, pull and fetch. Where a push goes is the remote manager's choice.
    QCoro::Task<bool> push(AnalyticsSource source);
    QCoro::Task<bool> push(std::string branch, AnalyticsSource source);
    QCoro::Task<bool> forcePush(AnalyticsSource source);
    QCoro::Task<bool> pull(AnalyticsSource source);
    // Another branch is checked out (never created) first, then pulled.
    QCoro::Task<bool> pull(std::string branch, AnalyticsSource source);
    // The follow-ups of a rejected pull, against the upstream of `branch`
    // (the one the question was asked on); without one they do nothing at all
    // and give false. Refused once another branch is current.
    QCoro::Task<bool> pullRebase(std::optional<std::string> branch, AnalyticsSource source);
    QCoro::Task<bool> pullMerge(std::optional<std::string> branch, AnalyticsSource source);
    // `branch`: the one current when the question was asked; it goes hard to
    // its own upstream, and nothing happens once another branch is current.
    QCoro::Task<bool> pullResetToRemote(std::optional<std::string> branch, AnalyticsSource source);
    QCoro::Task<bool> fetch(AnalyticsSource source);
    // Closes the create-remote sheet only when everything succeeded.
    QCoro::Task<bool> createAndPush(QString name, bool isPrivate, AnalyticsSource source);

    // Undo and redo of the newest recorded action; afterwards the working tree
    // is brought forward when it has changes. An empty history succeeds.
    QCoro::Task<bool> performUndo(AnalyticsSource source);
    QCoro::Task<bool> performRedo(AnalyticsSource source);

    // A merge, rebase, cherry-pick or revert that stopped. Each step reloads
    // the working tree whatever happened, and branches and commits after a
    // success; true when the step and the reload both succeeded.
    QCoro::Task<bool> continueOperation(AnalyticsSource source);
    QCoro::Task<bool> skipOperation(AnalyticsSource source);
    // Both cancel and remove a batch resolution first. An abort would throw
    // away the files whose conflicts were resolved: unless the user agreed
    // to lose exactly those (`agreedToLose`, as the question listed them),
    // the question is raised in the UI state instead, and false returned.
    QCoro::Task<bool> abortOperation(AnalyticsSource source,
                                     std::optional<std::vector<std::string>> agreedToLose = std::nullopt);
    // A hard reset to where the merge started, for a merge git cannot abort.
    QCoro::Task<bool> forceAbortMerge(AnalyticsSource source);
    // Continues past a stop whose conflicts are all resolved, or skips it when
    // continuing would make an empty commit. Presents no rebase summary.
    QCoro::Task<bool> advanceResolvedStop(AnalyticsSource source);
    // A modify/delete conflict: keep the file, delete it, or keep the base.
    QCoro::Task<bool> resolveDeleteConflict(std::string filePath, DeleteConflictChoice choice, AnalyticsSource source);

    // Language-model resolution, shown through the UI state's batch progress.
    // All files: round after round, continuing the operation in between,
    // until it finished or a round needs the user. One file: one round, never
    // continuing. Ignored while a resolution runs.
    void startResolveAllConflicts(AnalyticsSource source);
    void startResolveConflicts(kelvane::WorkingTreeFile file, AnalyticsSource source);
    // Cancels the batch resolution and removes its progress.
    void dismissResolveAll();

    // When no git operation is in progress any more, presents the summary of
    // the rebase over `range` (or clears it when there is nothing to review).
    // Without a range: the range the stopped rebase recorded, read now.
    QCoro::Task<void> presentRebaseSummaryIfFinished(std::optional<RebaseRange> range);

private:
    using Body = std::function<QCoro::Task<void>()>;

    // The body that calls `method` on the context's manager that owns it,
    // with copies of `args` converted to the method's parameter types (an
    // overloaded method is named with qOverload).
    template <typename Manager, typename... Params, typename... Args>
    Body managerCall(QCoro::Task<void> (Manager::*method)(Params...), Args&&... args);
    // An action that is one manager call, run as runGitOperation runs it.
    template <typename Manager, typename... Params, typename... Args>
    QCoro::Task<bool> forward(AnalyticsGitOperation operation, AnalyticsSource source,
                              std::optional<std::int64_t> itemCount, QCoro::Task<void> (Manager::*method)(Params...),
                              Args&&... args);
    // A local ref's deletion, which the tracker refuses while the same one runs.
    Body trackedDeletion(std::string name, Body remove);

    // "remote/branch" of the branch's upstream; nothing when there is no
    // branch, no upstream, or it cannot be read.
    QCoro::Task<std::optional<std::string>> upstreamRefName(std::optional<std::string> branch);

    // Reports the start, runs the body through the router, reports the
    // outcome; true when the body succeeded.
    QCoro::Task<bool> runGitOperation(AnalyticsGitOperation operation, AnalyticsSource source,
                                      std::optional<std::int64_t> itemCount, Body body);
    // A conflict step: its clicked and completed events around the
    // operation, then the reloads and the selection update.
    QCoro::Task<bool> runConflictOperation(AnalyticsGitOperation operation, AnalyticsSource source, Body body);
    QCoro::Task<bool> stepAndPresentRebaseSummary(AnalyticsGitOperation operation, AnalyticsSource source, Body body);
    // An undo or redo; afterwards the working tree is shown when it has
    // changes, also after a failure (a half-undone action may have left some).
    QCoro::Task<bool> runHistoryStep(AnalyticsGitOperation operation, AnalyticsSource source, Body body);

    // The commit HEAD names; nothing when it cannot be read.
    QCoro::Task<std::optional<std::string>> readHead();

    // The batch resolutions. Each coroutine below ends with base::CancellationError
    // once this object is gone (LifetimeGuard after every await).
    using Progress = ConflictBatchResolveProgress;
    using Flow = ConflictBatchResolveFlowProtocol;
    // Null when no resolution may start (one is running, or no flows).
    std::shared_ptr<Progress> beginBatchResolve();
    // Removes the progress unless another one replaced it meanwhile.
    void endBatchResolve(const Progress* progress);
    // A new flow; none, with the progress ended as failed, when none can be made.
    std::unique_ptr<Flow> makeFlow(Progress& progress);
    QCoro::Task<void> resolveAllConflicts(std::unique_ptr<Flow> flow, std::shared_ptr<Progress> progress,
                                          base::CancellationToken token, AnalyticsSource source);
    QCoro::Task<void> resolveConflicts(std::unique_ptr<Flow> flow, kelvane::WorkingTreeFile file,
                                       std::shared_ptr<Progress> progress, base::CancellationToken token);
    // One round over `files`: how the batch ends because of it, or nothing
    // when all of them were resolved.
    QCoro::Task<std::optional<Progress::Finish>> resolveRound(Flow& flow, std::vector<kelvane::WorkingTreeFile> files,
                                                              Progress& progress, base::CancellationToken token);
    // Where the operation stands once the batch continued past a resolved stop.
    enum class Advance { finished, stoppedAgain, failed };
    QCoro::Task<Advance> advanceBatch(Progress& progress, AnalyticsSource source);

    RepositoryContext& context_;
    RepositoryUIState& uiState_;
    RepositorySelectionController& selection_;
    RepositoryActionErrorRouter& errorRouter_;
    AnalyticsReporting& analyticsReporter_;
    Clock& clock_;
    ConflictBatchResolveFlowProtocol::Factory resolveFlows_;
    // The progress the UI state shows; a flow still ending keeps its own.
    std::shared_ptr<Progress> batchResolve_;
};

}  // namespace nemora
