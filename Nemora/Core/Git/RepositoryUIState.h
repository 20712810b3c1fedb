#pragma once

#include "Core/Domain/SearchToken.h"
#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Git/RebaseSummary.h"
#include "Core/Managers/CarryError.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <string>

#include <vector>

namespace nemora {

class RepositoryContext;
class RepositorySelectionController;

// The flags of the repository screen that several parts write: which panes
// are shown, the prompts raised after failed actions, and the search tokens
// offered to the commit search. Setters notify only on a real change. Lives on
// the GUI thread, one per open repository.
class RepositoryUIState : public QObject {
    Q_OBJECT

public:
    explicit RepositoryUIState(QObject* parent = nullptr) : QObject(parent) {}

    bool showWorkingTreeView() const { return showWorkingTreeView_; }
    bool toggleInspector() const { return toggleInspector_; }
    bool showCreateRemoteRepo() const { return showCreateRemoteRepo_; }
    bool showForcePush() const { return showForcePush_; }
    bool showForceAbortMerge() const { return showForceAbortMerge_; }
    bool showPullRejected() const { return showPullRejected_; }
    const std::vector<SearchToken>& suggestedTokens() const { return suggestedTokens_; }
    // Set: the summary of a finished rebase is presented.
    const std::optional<RebaseSummary>& rebaseSummary() const { return rebaseSummary_; }
    // Set: a switch stopped because uncommitted changes clash with its
    // target, and the user is to be asked whether to carry them.
    const std::optional<CarryRequest>& carryRequest() const { return carryRequest_; }
    // Set: an abort would throw away the resolutions of these files, and the
    // user is to be asked first.
    const std::optional<std::vector<std::string>>& abortQuestion() const { return abortQuestion_; }
    // Set: the progress of a batch conflict resolution is shown. Not owned.
    ConflictBatchResolveProgress* batchResolve() const { return batchResolve_; }
    // Set: the repository's folder is gone (moved, renamed or deleted); no
    // action runs until it is back.
    bool folderMissing() const { return folderMissing_; }

    void setShowWorkingTreeView(bool value);
    void setToggleInspector(bool value);
    void setShowCreateRemoteRepo(bool value);
    void setShowForcePush(bool value);
    void setShowForceAbortMerge(bool value);
    void setShowPullRejected(bool value);
    void setSuggestedTokens(std::vector<SearchToken> tokens);
    void setRebaseSummary(std::optional<RebaseSummary> summary);
    void setCarryRequest(std::optional<CarryRequest> request);
    void setAbortQuestion(std::optional<std::vector<std::string>> resolvedFiles);
    // Notifies on every assignment, the same progress included.
    void setBatchResolve(ConflictBatchResolveProgress* progress);
    void setFolderMissing(bool value);

    // The commit list's banner about uncommitted changes: there are changes,
    // the working-tree view is hidden and no file is selected.
    bool showWorkingTreeBanner(const RepositoryContext& context, const RepositorySelectionController& selection) const;

signals:
    void showWorkingTreeViewChanged();
    void toggleInspectorChanged();
    void showCreateRemoteRepoChanged();
    void showForcePushChanged();
    void showForceAbortMergeChanged();
    void showPullRejectedChanged();
    void suggestedTokensChanged();
    void rebaseSummaryChanged();
    void carryRequestChanged();
    void abortQuestionChanged();
    void batchResolveChanged();
    void folderMissingChanged();

private:
    bool showWorkingTreeView_ = false;
    bool toggleInspector_ = true;
    bool showCreateRemoteRepo_ = false;
    bool showForcePush_ = false;
    bool showForceAbortMerge_ = false;
    bool showPullRejected_ = false;
    std::vector<SearchToken> suggestedTokens_;
    std::optional<RebaseSummary> rebaseSummary_;
    std::optional<CarryRequest> carryRequest_;
    std::optional<std::vector<std::string>> abortQuestion_;
    QPointer<ConflictBatchResolveProgress> batchResolve_;
    bool folderMissing_ = false;
};

}  // namespace nemora
