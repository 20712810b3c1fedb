#pragma once

#include "Core/Domain/CommitContext.h"
#include "Core/Domain/CommitContextSource.h"
#include "Core/Domain/BranchSyncStatus.h"
#include "Core/Domain/Workspace.h"
#include "Core/Utilities/CoalescedValue.h"
#include "Features/Confirmations/PendingConfirmationAction.h"
#include "Features/Sidebar/SidebarBranchGroup.h"
#include "Features/Sidebar/SidebarBranchIndex.h"

#include <kelvane/Models/Branches.h>
#include <kelvane/Models/GitRef.h>
#include <kelvane/Models/Stash.h>

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nemora {

class RepositorySession;
class WorkspaceListSource;

// The lists of the repository sidebar: the remembered workspaces and the open
// repository's branches (grouped by prefix), stashes and tags, sorted and
// filtered by the search query. Any change of a source is worked in once per
// event-loop turn; a query change at once. Only the lists that really changed
// are published. Also the sidebar's double-click rules and its progress
// query for refs being deleted on the remote. GUI thread.
class SidebarViewModel : public QObject {
    Q_OBJECT

public:
    // Both must outlive the model; the lists are complete on return.
    SidebarViewModel(RepositorySession& session, std::unique_ptr<WorkspaceListSource> workspaces,
                     QObject* parent = nullptr);
    ~SidebarViewModel() override;

    RepositorySession& session() const { return session_; }

    const QString& searchQuery() const { return searchQuery_; }
    // Stored as given; matching uses it trimmed. Rebuilds the lists now.
    void setSearchQuery(const QString& query);

    const QList<Workspace>& sortedWorkspaces() const { return lists_.value().sortedWorkspaces; }
    const QList<Workspace>& filteredWorkspaces() const { return lists_.value().workspaces; }
    // Shared with the branch lists they were filtered from.
    const std::vector<std::shared_ptr<const kelvane::GitRef>>& filteredLocalBranches() const {
        return lists_.value().localBranches;
    }
    const std::vector<std::shared_ptr<const kelvane::GitRef>>& filteredRemoteBranches() const {
        return lists_.value().remoteBranches;
    }
    const std::vector<kelvane::Stash>& filteredStashes() const { return lists_.value().stashes; }
    const std::vector<kelvane::GitRef>& filteredTags() const { return lists_.value().tags; }
    const std::vector<SidebarBranchGroup>& groupedLocalBranches() const { return groupedLocal_; }
    const std::vector<SidebarBranchGroup>& groupedRemoteBranches() const { return groupedRemote_; }

    // None until the branches are loaded.
    const std::optional<kelvane::Branches>& branches() const;

    BranchSyncStatus branchSyncStatus(const std::string& branchName) const;
    CommitContext resolveCommitContext(const std::string& ref, const CommitContextSource& source) const;

    // Checks the branch out unless it is the current one.
    void handleLocalBranchDoubleClick(const kelvane::GitRef& ref);
    // Brings the local branch of the same name to the remote's state where
    // that loses nothing; a reset that would drop local commits comes back
    // as the action to confirm.
    std::optional<PendingConfirmationAction> handleRemoteBranchDoubleClick(const kelvane::GitRef& ref);

    // A deletion of this remote branch or tag on the remote is tracked.
    bool isDeletingRemoteRef(const kelvane::GitRef& ref) const;

signals:
    void sortedWorkspacesChanged();
    void filteredWorkspacesChanged();
    void filteredLocalBranchesChanged();
    void groupedLocalBranchesChanged();
    void filteredRemoteBranchesChanged();
    void groupedRemoteBranchesChanged();
    void filteredStashesChanged();
    void filteredTagsChanged();
    // The branch lists or the current branch moved.
    void branchesChanged();
    // What isDeletingRemoteRef answers may have changed.
    void deletingRefsChanged();

private:
    struct FilteredLists {
        QList<Workspace> sortedWorkspaces;
        QList<Workspace> workspaces;
        std::vector<std::shared_ptr<const kelvane::GitRef>> localBranches;
        std::vector<std::shared_ptr<const kelvane::GitRef>> remoteBranches;
        std::vector<kelvane::Stash> stashes;
        std::vector<kelvane::GitRef> tags;
        // Where the branches sit in their index, for grouping.
        std::vector<int> localPositions;
        std::vector<int> remotePositions;

        friend bool operator==(const FilteredLists& a, const FilteredLists& b) {
            return a.sortedWorkspaces == b.sortedWorkspaces && a.workspaces == b.workspaces &&
                   sameRefs(a.localBranches, b.localBranches) && sameRefs(a.remoteBranches, b.remoteBranches) &&
                   a.stashes == b.stashes && a.tags == b.tags;
        }
        // By value: a reloaded list holds equal refs at new addresses.
        static bool sameRefs(const std::vector<std::shared_ptr<const kelvane::GitRef>>& a,
                             const std::vector<std::shared_ptr<const kelvane::GitRef>>& b);
    };
    struct Sources;

    FilteredLists computeFilteredLists();
    void apply(const FilteredLists& previous, const FilteredLists& current);
    void rebuildSources();

    RepositorySession& session_;
    std::unique_ptr<WorkspaceListSource> workspaceSource_;
    std::unique_ptr<Sources> sources_;
    QString searchQuery_;
    std::vector<SidebarBranchGroup> groupedLocal_;
    std::vector<SidebarBranchGroup> groupedRemote_;
    CoalescedValue<FilteredLists> lists_;
};

}  // namespace nemora
