#pragma once

#include "Core/Git/EngineClient.h"
#include "Core/Managers/CarryError.h"

#include <kelvane/Models/AheadBehind.h>
#include <kelvane/Models/Branches.h>
#include <kelvane/Models/ResetMode.h>
#include <kelvane/Models/Upstream.h>
#include <kelvane/Protocols/GitRepositoryProtocol.h>
#include <kelvane/RefReader/RefsByCommit.h>

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace nemora {

class GitActionHistory;

// Branch state of one open repository (HEAD, the branch lists, upstreams and
// their ahead/behind counts) and every local branch operation, each of which
// records its undo in the shared history.
class BranchManager : public QObject {
    Q_OBJECT

public:
    // How an undo moves the current branch back: soft and mixed leave the files
    // alone; `keepChanges` moves index and files but refuses, changing nothing,
    // where an uncommitted change would be overwritten.
    enum class RewindMode { soft, mixed, keepChanges };

    using Upstreams = std::unordered_map<std::string, kelvane::Upstream>;
    using AheadBehindCounts = std::unordered_map<std::string, kelvane::AheadBehind>;

    BranchManager(std::shared_ptr<kelvane::GitRepositoryProtocol> repository, GitActionHistory* actionHistory,
                  QObject* parent = nullptr);

    const std::optional<kelvane::Branches>& branches() const { return branches_; }
    const std::optional<std::string>& currentBranchHash() const { return currentBranchHash_; }
    const std::optional<std::string>& currentBranchName() const { return currentBranchName_; }
    const Upstreams& upstreams() const { return upstreams_; }
    const AheadBehindCounts& aheadBehind() const { return aheadBehind_; }

    // True when the branch name or HEAD's commit changed.
    QCoro::Task<bool> loadHEAD();
    // True when upstreams or counts changed; a failed read changes nothing.
    QCoro::Task<bool> reloadBranchSyncState();
    bool updateBranches(const kelvane::RefsByCommit& refsByCommit);

    QCoro::Task<std::optional<kelvane::Upstream>> upstream(std::string branch);
    bool isDetachedHead(const std::string& commitId) const;
    bool hasRemoteBranch(const std::string& branch) const;

    // Uncommitted changes go along as git carries them, staged and unstaged
    // apart. Where they touch files the target changes, git refuses and
    // CarryError::wouldConflict is thrown with nothing changed, unless
    // `carryConfirmed`: then they are stashed, the switch is made and they
    // are put back, ending in CarryError::keptInStash when that conflicts
    // (CarryError::notSwitched when the switch itself failed).
    QCoro::Task<void> checkoutBranch(std::string name, bool createNew, bool carryConfirmed = false);
    QCoro::Task<void> createBranchFromCommit(std::string name, std::string commit, bool carryConfirmed = false);
    // Creates or resets `branch` to the remote branch `remoteBranch`
    // ("upstream/main") and checks it out. Refuses, changing nothing, where
    // the branch (as git holds it now) has commits the remote branch lacks
    // (BranchError::hasCommitsNotOnRemote), unless the user agreed to drop
    // them with the branch at `droppedTip`; at any other commit then,
    // BranchError::movedSinceAsked.
    QCoro::Task<void> checkoutMatchingRemote(std::string branch, std::string remoteBranch,
                                             bool carryConfirmed = false,
                                             std::optional<std::string> droppedTip = std::nullopt);
    // The request again, the user having agreed to carry the changes.
    QCoro::Task<void> carry(CarryRequest request);
    QCoro::Task<void> deleteBranch(std::string name);
    // Makes the branch again at the commit without checking it out. Records nothing.
    QCoro::Task<void> restoreBranch(std::string name, std::string commit);
    QCoro::Task<void> merge(std::string branch);
    QCoro::Task<void> merge(std::string branch, std::string into);
    QCoro::Task<void> rebase(std::optional<std::string> branch, std::string onto);
    QCoro::Task<void> reset(std::string target, kelvane::ResetMode mode);
    // As reset, but refuses with BranchError::notCurrent, changing nothing,
    // unless HEAD (read from git now) is on `branch`.
    QCoro::Task<void> resetBranch(std::string branch, std::string target, kelvane::ResetMode mode);
    // Refuses with BranchError::notCurrent unless HEAD (read from git now) is on `branch`.
    QCoro::Task<void> requireCurrent(std::string branch);

    // The reversing step of the undo entries that move a branch back: refuses
    // with UndoError::headMoved, changing nothing, unless HEAD is still at
    // `expectedHead` (where the undone action left it), then moves the current
    // branch to `target`. Records nothing.
    QCoro::Task<void> rewindHead(std::string expectedHead, std::string target, RewindMode mode);
    // The commit a local branch points at, read from git now; none without it.
    QCoro::Task<std::optional<std::string>> branchTip(std::string name);

signals:
    void branchesChanged();
    void currentBranchHashChanged();
    void currentBranchNameChanged();
    void upstreamsChanged();
    void aheadBehindChanged();

private:
    bool canRecord() const;
    QCoro::Task<bool> isWorkingTreeDirty();
    QCoro::Task<void> runWorkflow(std::optional<std::string> name, std::vector<kelvane::GitCommand> commands,
                                  std::optional<kelvane::GitEvent> onComplete);
    // Where HEAD is: its branch (none when detached) and its commit.
    using HeadPlace = std::pair<std::optional<std::string>, std::optional<std::string>>;

    // The one event of a switch made in steps that published nothing.
    QCoro::Task<void> announceSwitch(std::string name);
    // After a failed switch that kept the changes in the stash entry `stash`:
    // HEAD's move when a step moved it from `before`, else the stash entry.
    QCoro::Task<void> announceFailedSwitch(HeadPlace before, std::string stash);
    QCoro::Task<HeadPlace> readHeadPlace();
    // Runs the switching commands over a dirty tree as described at checkoutBranch.
    QCoro::Task<void> switchCarrying(CarryRequest request, std::vector<kelvane::GitCommand> commands,
                                     bool carryConfirmed);
    QCoro::Task<void> switchThroughStash(CarryRequest request, std::vector<kelvane::GitCommand> commands);
    QCoro::Task<std::optional<std::string>> readHEAD();
    QCoro::Task<std::optional<std::string>> stashTip();
    // Deletes the branch, recording nothing; the commit it pointed at, if any.
    QCoro::Task<std::optional<std::string>> removeBranch(std::string name);

    std::shared_ptr<kelvane::GitRepositoryProtocol> repository_;
    QPointer<GitActionHistory> actionHistory_;
    EngineClient engine_;
    std::optional<kelvane::Branches> branches_;
    std::optional<std::string> currentBranchHash_;
    std::optional<std::string> currentBranchName_;
    Upstreams upstreams_;
    AheadBehindCounts aheadBehind_;
};

}  // namespace nemora
