#pragma once

#include "Core/Domain/BranchSyncStatus.h"
#include "Core/Domain/CommitContext.h"
#include "Core/Domain/CommitContextSource.h"
#include "Core/Domain/CommitDisplayPayload.h"
#include "Core/Domain/Conflict/ConflictState.h"
#include "Core/Git/EngineClient.h"
#include "Core/Managers/CommitDisplaySource.h"
#include "Core/Utilities/Clock.h"
#include "Core/Utilities/TaskTracker.h"

#include <kelvane/GitRepository/RepositoryLocation.h>
#include <kelvane/Models/Branches.h>
#include <kelvane/Models/Commit.h>
#include <kelvane/Models/ConflictOperation.h>
#include <kelvane/Protocols/GitRepositoryProtocol.h>

#include <QCoroTask>
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace nemora {

class BranchManager;
class CommitDisplayStore;
class CommitManager;
class ConflictManager;
class CrashReporting;
class GitActionHistory;
class GitHubAuthManaging;
class RefManager;
class RefOperationTracker;
class RemoteOperationsManager;
class StashManager;
class WorkingTreeManager;

// The model of one open repository: its engine, the managers that hold its
// state, the shared undo history, the tracker of running ref operations and
// the display data of commit rows. It performs the initial load and the
// refreshes that the rest of the window asks for after something changed, and
// answers the read-only queries views need through one object. Lives on the
// GUI thread.
class RepositoryContext : public QObject, private CommitDisplaySource {
    Q_OBJECT

public:
    // The engine's object cache per open repository.
    static constexpr std::int64_t cacheMaxObjects = 5000;
    static constexpr std::int64_t cacheMaxMemory = 200'000'000;

    // Opens nothing yet: a folder that is no repository shows only in the
    // initial load. The sign-in manager and the crash reporter go to the
    // remote operations manager and must outlive the context.
    RepositoryContext(std::filesystem::path repoURL, GitHubAuthManaging& authManager, CrashReporting& crashReporter,
                      QObject* parent = nullptr);
    // The work tree at `location.workTree`, of the repository in the git
    // folder it names, if any (GitRepository::locate).
    RepositoryContext(const kelvane::RepositoryLocation& location, GitHubAuthManaging& authManager,
                      CrashReporting& crashReporter, QObject* parent = nullptr);
    // Over a given engine and clock (tests, benchmarks).
    RepositoryContext(std::shared_ptr<kelvane::GitRepositoryProtocol> repository, std::filesystem::path repoURL,
                      GitHubAuthManaging& authManager, CrashReporting& crashReporter, Clock& clock,
                      QObject* parent = nullptr);
    ~RepositoryContext() override;

    const std::shared_ptr<kelvane::GitRepositoryProtocol>& repository() const { return repository_; }
    // The top of the work tree: every path git names is joined to it.
    const std::filesystem::path& repoURL() const { return repoURL_; }
    // The repository's git folder where git is told it, not finding it from
    // the work tree (core.worktree elsewhere); none where ".git" leads to it.
    const std::optional<std::filesystem::path>& gitDirectory() const { return gitDirectory_; }
    GitHubAuthManaging& authManager() const { return authManager_; }
    ConflictManager& conflictManager() const { return *conflictManager_; }
    RefManager& refManager() const { return *refManager_; }
    StashManager& stashManager() const { return *stashManager_; }
    CommitManager& commitManager() const { return *commitManager_; }
    BranchManager& branchManager() const { return *branchManager_; }
    CommitDisplayStore& displayStore() const { return *displayStore_; }
    WorkingTreeManager& workingTreeManager() const { return *workingTreeManager_; }
    RemoteOperationsManager& remoteOperationsManager() const { return *remoteOperationsManager_; }
    GitActionHistory& actionHistory() const { return *actionHistory_; }
    RefOperationTracker& refOperations() const { return *refOperations_; }

    // The first load when the repository opens: stashes then commits, the
    // working tree, refs, HEAD, upstreams and counts all at once; then the
    // branch lists; then, in the background, the tag names of origin. The
    // first failure, in that order, is thrown and nothing further runs.
    QCoro::Task<void> loadInitialData(std::int64_t commitLimit);
    // Each publishes display data again only when its reload changed something.
    QCoro::Task<void> refreshBranches();
    // Reloads as many commits as are loaded, at least 500.
    QCoro::Task<void> refreshCommits();
    QCoro::Task<void> refreshStashes();
    // After HEAD, refs or the stash list may have moved outside the window (a
    // commit, checkout or stash in a terminal): the engine's cached refs go
    // first, since only its own operations drop them, then refs, HEAD,
    // stashes and branches reload; the history reloads only when the refs,
    // HEAD or stashes read differ from what the window showed.
    QCoro::Task<void> refreshRefsMovedOutside();
    // After a fetch: the refs are read and compared with what the window
    // shows; only when they differ do the branches and the history reload.
    // A fetch that brought nothing costs one ref read.
    QCoro::Task<void> refreshAfterFetch();
    QCoro::Task<bool> refreshWorkingTree();
    // Cancels the background work (the tag-name load) and forgets it.
    void cancelBackgroundWork();

    std::optional<std::string> currentBranchName() const;
    const std::optional<kelvane::Branches>& branches() const override;
    bool hasChanges() const;
    ConflictState conflictState() const;
    std::optional<kelvane::ConflictOperation> currentOperation() const { return conflictState().operation; }
    bool canContinueOperation() const { return conflictState().canContinue; }
    bool isInConflictMode() const { return conflictState().isActive(); }
    // A stopped step whose continuation would make an empty commit.
    bool isEmptyStop() const;
    bool isPushing() const;
    bool isPulling() const;
    bool isFetching() const;
    bool isSyncing() const;
    // Of the current branch; in step (none ahead or behind) when HEAD is detached.
    BranchSyncStatus branchSyncStatus() const;
    std::int64_t currentBranchAheadCount() const;
    std::int64_t currentBranchBehindCount() const;
    BranchSyncStatus branchSyncStatus(const std::string& branch) const;
    const CommitDisplayPayload& commitDisplayPayload(const kelvane::Commit& commit) const;
    CommitContext resolveCommitContext(const std::string& ref, const CommitContextSource& source) const;

signals:
    // Commit-row display data was invalidated: rows read it again.
    void displayInvalidated();

private:
    // What the display store reads, answered from the managers.
    const kelvane::RefsByCommit& refsByCommit() const override;
    bool hasRemoteTag(const std::string& name) const override;
    const Upstreams& upstreams() const override;
    const AheadBehindCounts& aheadBehind() const override;
    bool isDetachedHead(const std::string& commitId) const override;
    const std::vector<kelvane::Stash>& stashes() const override;
    bool isStashCommit(const std::string& commitId) const override;

    void invalidateRefsAndBranches();
    void invalidateCommits();
    void invalidateStashes();
    void announceDisplayInvalidation();
    std::vector<std::string> stashRefs() const;
    // The commits refs, HEAD and stash entries name.
    std::vector<std::string> currentTips() const;
    void noteHistoryTips();
    // A tip that is neither in the history nor was there when it loaded.
    bool historyLacksANewTip() const;
    QCoro::Task<bool> loadStashesThenCommits(std::int64_t commitLimit);
    void startRemoteTagNameLoad();

    QCoro::Task<void> loadRemoteTagNames(base::CancellationToken token);
    QCoro::Task<void> refreshRefsAfterRemoteWork();

    // Declaration order is construction order; the tracker and the history
    // outlive the managers that use them.
    TaskTracker backgroundTasks_;
    std::filesystem::path repoURL_;
    std::optional<std::filesystem::path> gitDirectory_;
    GitHubAuthManaging& authManager_;
    std::shared_ptr<kelvane::GitRepositoryProtocol> repository_;
    EngineClient engine_;
    std::unique_ptr<GitActionHistory> actionHistory_;
    std::unique_ptr<RefOperationTracker> refOperations_;
    std::unique_ptr<RemoteOperationsManager> remoteOperationsManager_;
    std::unique_ptr<ConflictManager> conflictManager_;
    std::unique_ptr<RefManager> refManager_;
    std::unique_ptr<StashManager> stashManager_;
    std::unique_ptr<BranchManager> branchManager_;
    std::unique_ptr<CommitManager> commitManager_;
    std::unique_ptr<WorkingTreeManager> workingTreeManager_;
    std::unique_ptr<CommitDisplayStore> displayStore_;
    // What currentTips() gave when the history last loaded.
    std::unordered_set<std::string> tipsAtHistoryLoad_;
};

}  // namespace nemora
