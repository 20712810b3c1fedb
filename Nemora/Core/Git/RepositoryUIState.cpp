/*
 * Stores the repository screen's shared flags and prompts and signals their changes. Setters write
 * the field before emitting, so a directly connected slot already reads the new value.
 */
#include "Core/Git/RepositoryUIState.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Utilities/Observable.h"

namespace nemora {

void RepositoryUIState::setShowWorkingTreeView(bool value) {
    if (assignIfChanged(showWorkingTreeView_, value)) emit showWorkingTreeViewChanged();
}

void RepositoryUIState::setToggleInspector(bool value) {
    if (assignIfChanged(toggleInspector_, value)) emit toggleInspectorChanged();
}

void RepositoryUIState::setShowCreateRemoteRepo(bool value) {
    if (assignIfChanged(showCreateRemoteRepo_, value)) emit showCreateRemoteRepoChanged();
}

// The flag must return to false before the prompt can be raised again: starting from false, the
// calls true, true, false, true emit three times, not four.
void RepositoryUIState::setShowForcePush(bool value) {
    if (assignIfChanged(showForcePush_, value)) emit showForcePushChanged();
}

void RepositoryUIState::setShowForceAbortMerge(bool value) {
    if (assignIfChanged(showForceAbortMerge_, value)) emit showForceAbortMergeChanged();
}

void RepositoryUIState::setShowPullRejected(bool value) {
    if (assignIfChanged(showPullRejected_, value)) emit showPullRejectedChanged();
}

void RepositoryUIState::setSuggestedTokens(std::vector<SearchToken> tokens) {
    if (assignIfChanged(suggestedTokens_, std::move(tokens))) emit suggestedTokensChanged();
}

void RepositoryUIState::setRebaseSummary(std::optional<RebaseSummary> summary) {
    if (assignIfChanged(rebaseSummary_, std::move(summary))) emit rebaseSummaryChanged();
}

void RepositoryUIState::setCarryRequest(std::optional<CarryRequest> request) {
    if (assignIfChanged(carryRequest_, std::move(request))) emit carryRequestChanged();
}

// Passing nullopt withdraws the question; an empty list still counts as set.
void RepositoryUIState::setAbortQuestion(std::optional<std::vector<std::string>> resolvedFiles) {
    if (assignIfChanged(abortQuestion_, std::move(resolvedFiles))) emit abortQuestionChanged();
}

// The QPointer turns null silently when the progress object is destroyed. A later call with null
// would then look unchanged, so comparing first would leave listeners uninformed.
void RepositoryUIState::setBatchResolve(ConflictBatchResolveProgress* progress) {
    batchResolve_ = progress;
    emit batchResolveChanged();
}

void RepositoryUIState::setFolderMissing(bool value) {
    if (assignIfChanged(folderMissing_, value)) emit folderMissingChanged();
}

bool RepositoryUIState::showWorkingTreeBanner(const RepositoryContext& context,
                                              const RepositorySelectionController& selection) const {
    // Computed afresh on each call and without a signal of its own: showWorkingTreeViewChanged
    // covers one input, so callers must also ask again when the context's changes or the selected
    // file change.
    return context.hasChanges() && !showWorkingTreeView_ && !selection.selectedFile();
}

}  // namespace nemora
