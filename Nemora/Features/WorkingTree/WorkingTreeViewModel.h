#pragma once

#include "Core/Domain/Conflict/ConflictKind.h"
#include "Core/Domain/Conflict/DeleteConflictChoice.h"
#include "Core/Domain/GitFile.h"
#include "Core/Git/EngineClient.h"
#include "Core/Services/Analytics/AnalyticsSource.h"
#include "Core/Utilities/SupersedingToken.h"
#include "Features/WorkingTree/CommitComposing.h"
#include "Features/WorkingTree/WorkingTreeEventHandling.h"

#include <kelvane/Models/ConflictOperation.h>
#include <kelvane/Models/LineStats.h>

#include <QCoroTask>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace nemora {

class AnalyticsReporting;
class ErrorReporting;
class RepositoryActions;
class RepositoryContext;
class RepositorySelectionController;
class RepositorySession;
class WorkingTreeCoordinator;

// The working-tree panel of one open repository: the unstaged and staged
// lists as the manager keeps them, the row selection of both (by row id), the
// added and removed line counts, the discard confirmation and the
// delete-conflict alert, and the file actions, which all go through the
// session's action facade. Owns the commit composer and the event
// coordinator that moves the selection after staging. Setters notify only on
// a real change. GUI thread; the session must outlive it.
class WorkingTreeViewModel final : public WorkingTreeEventHandling {
    Q_OBJECT

public:
    using RowSet = std::unordered_set<std::string>;

    // Starts the coordinator; neither reloads nor counts lines. The composer,
    // when given, is owned from here on and its commit callbacks are set.
    explicit WorkingTreeViewModel(RepositorySession& session, std::unique_ptr<CommitComposing> commitSection = nullptr,
                                  QObject* parent = nullptr);
    ~WorkingTreeViewModel() override;

    CommitComposing* commitSection() const { return commitSection_.get(); }
    // Where the failures of actions started from menus and buttons go.
    ErrorReporting& errorReporter() const { return errorReporter_; }
    const WorkingTreeCoordinator& coordinator() const { return *coordinator_; }

    bool showDestructiveAlert() const { return showDestructiveAlert_; }
    void setShowDestructiveAlert(bool shown);
    bool showDeleteConflictAlert() const { return showDeleteConflictAlert_; }
    void setShowDeleteConflictAlert(bool shown);
    const std::optional<GitFile>& pendingDeleteConflictFile() const { return pendingDeleteConflictFile_; }
    // The alert was cancelled: the pending file and both selections go.
    void cancelDeleteConflict();
    ConflictKind deleteConflictKind() const { return deleteConflictKind_; }

    const RowSet& selectedUnstagedRows() const { return selectedUnstagedRows_; }
    void setSelectedUnstagedRows(RowSet rows);
    const RowSet& selectedStagedRows() const { return selectedStagedRows_; }
    void setSelectedStagedRows(RowSet rows);
    // Working tree and index against HEAD; untracked lines count as added.
    const kelvane::LineStats& lineStats() const { return lineStats_; }

    // The one selected row: of the unstaged list when it holds any selection,
    // else of the staged list; none for an empty or multiple selection.
    std::optional<std::string> selectedRow() const;
    bool hasSelectedRows() const { return !selectedUnstagedRows_.empty() || !selectedStagedRows_.empty(); }

    const std::vector<GitFile>& unstaged() const override;
    const std::vector<GitFile>& staged() const override;
    std::int64_t workingTreeFSVersion() const;
    const std::filesystem::path& repoURL() const;
    bool hasUnmergedFiles() const;
    bool canContinueOperation() const;
    std::optional<kelvane::ConflictOperation> currentOperation() const;
    // Unmerged files with no operation in progress: a stash apply or pop stopped.
    bool isStashConflict() const;
    std::optional<std::string> rebaseHeadName() const;
    std::optional<std::string> rebaseOnto() const;

    // Selection. An id listed nowhere is ignored.
    void setSelectedRow(const std::optional<std::string>& id) override;
    // A single selection in one list clears the other; clearing one list
    // while the other is empty clears both; a multi-selection leaves the other.
    void handleUnstagedSelectionChange(const RowSet& rows);
    void handleStagedSelectionChange(const RowSet& rows);
    // Whether a row was selected; used to move between the two lists.
    bool selectFirstStagedRow();
    bool selectLastUnstagedRow();
    // Drops the ids whose rows left their list; adds none.
    void pruneSelection();
    // The same row when the file is still listed, else the row now at its
    // place, else the last one; nothing selected when the list is empty.
    void selectSourceListRow(const GitFile& file, const std::vector<GitFile>& previousList,
                             const std::vector<GitFile>& currentList) override;
    // For the staging of an answered delete conflict, whose answer cleared the selection.
    bool claimStagingWithSelectionSet(const std::string& path) override;

    // File actions. Each uses only the rows it applies to and does nothing,
    // not even reporting, without one; failures go to the action road.
    QCoro::Task<void> stageFile(GitFile file, AnalyticsSource source);
    QCoro::Task<void> unstageFile(GitFile file, AnalyticsSource source);
    QCoro::Task<void> stageFiles(std::vector<GitFile> files, AnalyticsSource source);
    QCoro::Task<void> unstageFiles(std::vector<GitFile> files, AnalyticsSource source);
    QCoro::Task<void> stageAllFiles(AnalyticsSource source);
    // Empties the composition first, whatever the unstage does.
    QCoro::Task<void> unstageAllFiles(AnalyticsSource source);
    // An unstaged row keeps its content for undo; a staged row drops both sides.
    QCoro::Task<void> discardFile(GitFile file, AnalyticsSource source);
    QCoro::Task<void> discardAllFiles(AnalyticsSource source);
    QCoro::Task<void> discardUnstagedChanges(AnalyticsSource source);
    QCoro::Task<void> stashFile(GitFile file, AnalyticsSource source);
    // Runs even for no files.
    QCoro::Task<void> stashFiles(std::vector<GitFile> files, AnalyticsSource source);
    QCoro::Task<void> ignore(std::string pattern, AnalyticsSource source);
    void resolveAllConflicts(AnalyticsSource source);
    void hideIfClean();
    void trackFinderReveal(std::int64_t fileCount);
    void trackExternalEditorOpened(std::int64_t fileCount);

    // Reloads the lists; a failure is shown, a cancellation is not.
    QCoro::Task<void> loadWorkingTree() override;
    // Restarts the count; only the newest one writes. A failed count is (0, 0).
    void refreshLineStats() override;

    // Whether the delete-conflict alert went up for `file`: not for a content
    // conflict, a failed lookup, or a row the user left meanwhile.
    QCoro::Task<bool> prepareDeleteConflict(GitFile file);
    // The alert's answer, for the pending unstaged file only.
    QCoro::Task<void> resolveDeleteConflict(DeleteConflictChoice choice, AnalyticsSource source);

signals:
    void showDestructiveAlertChanged();
    void showDeleteConflictAlertChanged();
    void pendingDeleteConflictFileChanged();
    void deleteConflictKindChanged();
    void selectedUnstagedRowsChanged();
    void selectedStagedRowsChanged();
    // The derived single row moved; after the set signals of the same write.
    void selectedRowChanged();
    void lineStatsChanged();
    void unstagedChanged();
    void stagedChanged();
    void workingTreeContentPublished();
    void workingTreeFSVersionChanged();
    void hasUnmergedFilesChanged();

private:
    void setPendingDeleteConflictFile(std::optional<GitFile> file);
    void setLineStats(kelvane::LineStats stats);
    void publishSelectedRow();
    const GitFile* findRow(const std::vector<GitFile>& list, const std::string& id) const;
    void prepopulateComposer();
    QCoro::Task<void> countLines(base::CancellationToken token);

    QCoro::Task<void> reload();

    RepositoryContext& context_;
    RepositoryActions& actions_;
    RepositorySelectionController& selection_;
    ErrorReporting& errorReporter_;
    AnalyticsReporting& analyticsReporter_;
    EngineClient engine_;
    SupersedingToken lineStatsRuns_;

    bool showDestructiveAlert_ = false;
    bool showDeleteConflictAlert_ = false;
    std::optional<GitFile> pendingDeleteConflictFile_;
    ConflictKind deleteConflictKind_ = ConflictKind::content;
    RowSet selectedUnstagedRows_;
    RowSet selectedStagedRows_;
    std::optional<std::string> publishedSelectedRow_;
    // Paths an answer is staging, until the coordinator hears of the staging.
    std::unordered_set<std::string> answeredPaths_;
    kelvane::LineStats lineStats_;

    std::unique_ptr<CommitComposing> commitSection_;
    // Last, so that it goes first: no event work starts during teardown.
    std::unique_ptr<WorkingTreeCoordinator> coordinator_;
};

}  // namespace nemora
