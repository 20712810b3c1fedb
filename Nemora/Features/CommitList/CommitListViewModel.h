#pragma once

#include "Core/Domain/CommitContext.h"
#include "Core/Domain/GitFile.h"
#include "Core/Domain/SearchToken.h"
#include "Core/Utilities/CoalescedValue.h"
#include "Features/CommitList/BranchChipOperationEffect.h"
#include "Features/CommitList/BranchRowConfiguration.h"
#include "Features/CommitList/CommitTableRow.h"
#include "Features/CommitList/CommitTableRowsChange.h"
#include "Features/Confirmations/PendingConfirmationAction.h"

#include <kelvane/Models/GitRef.h>

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nemora {

class BranchPopoverController;
class CommitListCoordinator;
class RepositoryContext;
class RepositorySession;

// The state behind the commit history of one open repository: the table's
// rows, kept current from everything they show (recomputed at most once per
// event-loop turn, published only when different, with what changed), the
// banner above them, the search and selection forwarded to the session, the
// branch popover and the table's shortcuts. Git actions go through the
// session's actions, which report and route their failures. GUI thread; the
// session must outlive it.
class CommitListViewModel : public QObject {
    Q_OBJECT

public:
    enum class Banner { conflicts, workingTree };
    // Stores a choice that needs the user's word (the view's pending action).
    using Confirm = std::function<void(const PendingConfirmationAction&)>;

    // Builds the popover and the event coordinator and computes the rows
    // before returning. The popover's delayed close runs on the session's clock.
    explicit CommitListViewModel(RepositorySession& session, QObject* parent = nullptr);
    ~CommitListViewModel() override;

    RepositorySession& repositorySession() const { return session_; }
    BranchPopoverController& popover() const { return *popover_; }
    CommitListCoordinator& coordinator() const { return *coordinator_; }

    // In the order of the selection's filtered ids; ids without a loaded
    // commit have no row.
    const std::vector<CommitTableRow>& tableRows() const { return rows_.value(); }

    // A branch the table is to reveal (the sidebar's pick); the same name
    // again changes nothing.
    const std::optional<std::string>& selectedBranch() const { return selectedBranch_; }
    void setSelectedBranch(const std::optional<std::string>& name);

    // Forwarded to the session.
    std::optional<std::string> currentBranchName() const;
    const std::optional<GitFile>& selectedFile() const;
    const std::optional<std::string>& selectedCommitId() const;
    bool hasSelectedCommit() const { return selectedCommitId().has_value(); }
    const QString& searchQuery() const;
    // Both refresh the suggested tokens.
    void setSearchQuery(const QString& query);
    void setSearchTokens(const QList<SearchToken>& tokens);
    const std::vector<SearchToken>& suggestedTokens() const;
    void setSuggestedTokens(std::vector<SearchToken> tokens);
    bool showCreateRemoteRepo() const;
    void setShowCreateRemoteRepo(bool show);
    bool canPopLatestStash() const;
    std::optional<BranchChipOperationEffect> branchChipOperationEffect() const;
    void selectCommit(const std::optional<std::string>& id);
    void selectBranch(const std::optional<std::string>& name, const std::function<void(const std::string&)>& completion);
    void deselectFile();
    void showWorkingTreeIfNeeded();
    void refreshSuggestedTokens();
    // For a row or a shortcut: no clicked ref.
    CommitContext resolveCommitContext(const std::string& ref) const;
    QCoro::Task<void> createAndPush(QString name, bool isPrivate);

    // Conflicts while the working tree is hidden; else uncommitted changes
    // while the working tree is hidden and no file is selected.
    std::optional<Banner> activeBanner() const;
    // The branch the checkout shortcut takes: another local branch of the
    // selected row, else its first remote branch.
    std::optional<kelvane::GitRef> selectedCheckoutRef() const;
    BranchRowConfiguration makeBranchRowConfig(std::optional<BranchChipOperationEffect> operationEffect,
                                               std::optional<std::string> pinnedCommitID) const;

    // The table's shortcuts; each does nothing when there is nothing to act on.
    QCoro::Task<void> popLatestStash();
    // Another local branch goes at once (its deletion can be undone); a
    // stash drop or a remote branch deletion asks first, through `confirm`.
    // The current branch is never deleted this way.
    QCoro::Task<void> deleteSelectedRef(Confirm confirm);
    void checkoutSelectedBranch(const Confirm& confirm);

    // The newest ref operation as the chips show it.
    static std::optional<BranchChipOperationEffect> chipOperationEffect(const RepositoryContext& context);

signals:
    // Every pass over the rows, whether or not they changed.
    void tableRowsComputed();
    void tableRowsChanged(const nemora::CommitTableRowsChange& change);
    void selectedBranchChanged();
    void activeBannerChanged();
    void branchChipOperationEffectChanged();
    void canPopLatestStashChanged();
    void currentBranchNameChanged();
    void selectedCommitIdChanged();
    void selectedFileChanged();
    void searchQueryChanged();
    void suggestedTokensChanged();
    void showCreateRemoteRepoChanged();

private:
    std::vector<CommitTableRow> makeTableRows();
    void observeTableRows();
    void observeDerivedValues();
    const CommitTableRow* rowWithId(const std::string& id) const;

    static bool isCurrentCommit(const CommitDisplayPayload& payload, const std::optional<std::string>& currentBranchName);

    RepositorySession& session_;
    std::unique_ptr<BranchPopoverController> popover_;
    std::unique_ptr<CommitListCoordinator> coordinator_;
    std::optional<std::string> selectedBranch_;
    CoalescedValue<std::vector<CommitTableRow>> rows_;
    // Only to notify on a real change; the getters read the session.
    CoalescedValue<std::optional<Banner>> banner_;
    CoalescedValue<std::optional<BranchChipOperationEffect>> effect_;
    CoalescedValue<bool> canPop_;
    CoalescedValue<std::optional<std::string>> currentBranch_;
};

}  // namespace nemora
