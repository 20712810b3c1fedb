#pragma once

#include "Core/Domain/BranchChipDisplay.h"
#include "Core/Domain/BranchSyncStatus.h"
#include "Core/Domain/CommitContext.h"
#include "Core/Domain/CommitContextSource.h"
#include "Core/Domain/CommitDisplayPayload.h"
#include "Core/Managers/CommitDisplaySource.h"

#include <kelvane/Models/Commit.h>
#include <kelvane/Models/GitRef.h>

#include <QObject>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace nemora {

// The display data of commit rows (refs in display order, chips, detached
// HEAD, stash, in step with the remote), computed once per commit and kept
// until an invalidation, so scrolling reuses it; also the sync status of a
// local branch and the context a commit's menu acts on. Reads its source's
// current state and never calls the engine. Views recompute on `versionChanged`.
class CommitDisplayStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int version READ version NOTIFY versionChanged)

public:
    explicit CommitDisplayStore(const CommitDisplaySource& source, QObject* parent = nullptr);

    int version() const { return version_; }

    // Valid until the next invalidation.
    const CommitDisplayPayload& payload(const kelvane::Commit& commit);
    CommitContext resolveCommitContext(const std::string& commitId, const CommitContextSource& source);

    BranchSyncStatus branchSyncStatus(const std::string& branchName) const;
    // 0 when the branch has no counts.
    std::int64_t aheadCount(const std::string& branchName) const;
    std::int64_t behindCount(const std::string& branchName) const;
    // The local branch points at the same commit as its upstream's remote branch.
    bool isLocalSyncedWithRemote(const std::string& branchName) const;

    // After the refs, HEAD, upstreams or branch lists changed: everything goes.
    void invalidateRefsAndBranches();
    void invalidateCommits();
    // After the stash list changed: the payloads go, the sorted refs stay.
    void invalidateStashes();

signals:
    void versionChanged();

private:
    const std::vector<kelvane::GitRef>& sortedRefs(const std::string& commitId);
    std::vector<BranchChipDisplay> chips(const std::vector<kelvane::GitRef>& refs) const;
    std::vector<BranchChipDisplay> filterChips(const std::vector<BranchChipDisplay>& chips) const;
    void raiseVersion();

    const CommitDisplaySource& source_;
    std::unordered_map<std::string, std::vector<kelvane::GitRef>> sortedRefsCache_;
    std::unordered_map<std::string, CommitDisplayPayload> payloadCache_;
    int version_ = 0;
};

}  // namespace nemora
