/*
 * Coordinates a selection that is spread over several owners: the commit manager holds the
 * selected commit and the search, the UI state holds the view flags, and the selected file and
 * filtered ids live here. selectCommit() drops the file and hides the working-tree view, while
 * showWorkingTreeIfNeeded() drops the commit, so the two views replace each other. Signals from
 * the inputs mark the filtered list stale and it is recomputed later in one pass. Setters can run
 * observers at once, so values borrowed from a manager are copied before one is called.
 */
#include "Core/Git/RepositorySelectionController.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/BranchManager.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/CommitSearch.h"
#include "Core/Managers/RefManager.h"
#include "Core/Managers/StashManager.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/WorkingTreeAnalyticsEvent.h"

#include <utility>

namespace nemora {

namespace {

// Returns the first exact match or null. The pointer leads into refs, so it is good only while
// that vector is unchanged.
const kelvane::GitRef* refNamed(const std::vector<kelvane::GitRef>& refs, const std::string& name) {
    for (const kelvane::GitRef& ref : refs) {
        if (ref.name == name) return &ref;
    }
    return nullptr;
}

}  // namespace

RepositorySelectionController::RepositorySelectionController(RepositoryContext& context, RepositoryUIState& uiState,
                                                             AnalyticsReporting& analyticsReporter, QObject* parent)
    : QObject(parent), context_(context), uiState_(uiState), analyticsReporter_(analyticsReporter),
      filtered_(
          this, [this] { return computeFilteredCommitIDs(); }, [this](const auto&) { emit filteredCommitIDsChanged(); }) {
    CommitManager& commits = context_.commitManager();
    connect(&commits, &CommitManager::selectedCommitIdChanged, this,
            &RepositorySelectionController::selectedCommitIdChanged);
    connect(&commits.search(), &CommitSearch::searchQueryChanged, this,
            &RepositorySelectionController::searchQueryChanged);
    connect(&commits.search(), &CommitSearch::searchTokensChanged, this,
            &RepositorySelectionController::searchTokensChanged);
    observeFilterInputs();
    // A new controller already holds the current list.
    filtered_.invalidate();
    // This pass runs inside the constructor, before anyone can connect, so its signals reach no
    // listener. A new listener has to read filteredCommitIDs() once for itself.
    filtered_.flush();
}

void RepositorySelectionController::observeFilterInputs() {
    // Every input the filtered list reads; however many change in one turn,
    // the list is computed once, on the next.
    const auto invalidate = [this] { filtered_.invalidate(); };
    CommitManager& commits = context_.commitManager();
    connect(&commits.search(), &CommitSearch::textFilteredIDsChanged, this, invalidate);
    connect(&commits.search(), &CommitSearch::searchQueryChanged, this, invalidate);
    connect(&commits.search(), &CommitSearch::searchTokensChanged, this, invalidate);
    connect(&commits, &CommitManager::commitIDsChanged, this, invalidate);
    connect(&commits, &CommitManager::commitIndexChanged, this, invalidate);
    connect(&commits, &CommitManager::commitPrepended, this, invalidate);
    connect(&commits, &CommitManager::commitRemoved, this, invalidate);
    // The filter is given the branch lists and asks the stash manager which ids are stash commits,
    // so either can alter the result without a commit being loaded. Anything else
    // computeFilteredCommitIDs() comes to read needs a connection here, or the list goes stale.
    connect(&context_.branchManager(), &BranchManager::branchesChanged, this, invalidate);
    connect(&context_.stashManager(), &StashManager::stashesChanged, this, invalidate);
}

std::vector<std::string> RepositorySelectionController::computeFilteredCommitIDs() {
    // Sent before the new list exists, so a slot that reads filteredCommitIDs() here still gets
    // the previous one.
    emit filteredCommitIDsComputed();
    const StashManager& stashes = context_.stashManager();
    const auto ids = context_.commitManager().search().filteredIDs(
        context_.branches(), [&stashes](const std::string& id) { return stashes.isStashCommit(id); });
    return std::vector<std::string>(ids.begin(), ids.end());
}

void RepositorySelectionController::setSelectedFile(std::optional<GitFile> file) {
    // Compared before the move below, which takes the contents of file. The signal comes last so
    // that its slots read the new value.
    const bool changed = selectedFile_ != file;
    selectedFile_ = std::move(file);
    if (changed) emit selectedFileChanged();
}

const std::optional<std::string>& RepositorySelectionController::selectedCommitId() const {
    return context_.commitManager().selectedCommitId();
}

void RepositorySelectionController::setSelectedCommitId(const std::optional<std::string>& id) {
    // Also covers a caller passing selectedCommitId() itself back. Unlike selectCommit(), this
    // setter leaves the working-tree view and the inspector as they are.
    if (id == selectedCommitId()) return;
    context_.commitManager().selectCommit(id);
    deselectFile();
}

const QString& RepositorySelectionController::searchQuery() const {
    return context_.commitManager().search().searchQuery();
}

void RepositorySelectionController::setSearchQuery(const QString& query) {
    context_.commitManager().search().setSearchQuery(query);
    // Runs after the query is stored: suggestedTokens() is passed only the branch names, so
    // whatever it takes from the query must already be in the search.
    refreshSuggestedTokens();
}

const QList<SearchToken>& RepositorySelectionController::searchTokens() const {
    return context_.commitManager().search().searchTokens();
}

void RepositorySelectionController::setSearchTokens(const QList<SearchToken>& tokens) {
    context_.commitManager().search().setSearchTokens(tokens);
    refreshSuggestedTokens();
}

void RepositorySelectionController::deselectFile() {
    if (selectedFile_) setSelectedFile(std::nullopt);
}

void RepositorySelectionController::hideWorkingTreeIfNeeded() {
    if (uiState_.showWorkingTreeView()) uiState_.setShowWorkingTreeView(false);
}

void RepositorySelectionController::hideWorkingTreeIfClean() {
    // Both conditions count: a stopped rebase can have no changes left, and the view still stays
    // up while currentOperation() is set.
    if (!context_.hasChanges() && !context_.currentOperation()) hideWorkingTreeIfNeeded();
}

void RepositorySelectionController::showWorkingTreeIfNeeded() {
    // Returns only if both flags are on. With the view on but the inspector closed, the rest runs,
    // reopens the inspector and tracks another opening.
    if (uiState_.showWorkingTreeView() && uiState_.toggleInspector()) return;
    // Goes to the manager directly, because selectCommit() of this class would also clear the
    // selected file.
    context_.commitManager().selectCommit(std::nullopt);
    uiState_.setShowWorkingTreeView(true);
    uiState_.setToggleInspector(true);
    const WorkingTreeManager& workingTree = context_.workingTreeManager();
    analyticsReporter_.track(WorkingTreeAnalyticsEvent::viewOpened(static_cast<qint64>(workingTree.staged().size()),
                                                                   static_cast<qint64>(workingTree.unstaged().size()),
                                                                   context_.isInConflictMode()));
}

// Has no check for an equal id, so choosing the current commit again still hides the working-tree
// view and clears the file. A null id leaves that view alone but still opens the inspector.
void RepositorySelectionController::selectCommit(const std::optional<std::string>& id) {
    context_.commitManager().selectCommit(id);
    if (id) hideWorkingTreeIfNeeded();
    deselectFile();
    if (!uiState_.toggleInspector()) uiState_.setToggleInspector(true);
}

void RepositorySelectionController::selectFirstWorkingTreeFile() {
    const WorkingTreeManager& workingTree = context_.workingTreeManager();
    // With 2 staged and 1 unstaged file the unstaged one is chosen; the staged list is used only
    // when the unstaged one is empty. If both are empty, the file is cleared and the view is not
    // brought forward.
    const std::vector<GitFile>& files = workingTree.unstaged().empty() ? workingTree.staged() : workingTree.unstaged();
    if (files.empty()) {
        deselectFile();
        return;
    }
    // A copy: the flags' observers run before it is stored.
    GitFile first = files.front();
    showWorkingTreeIfNeeded();
    setSelectedFile(std::move(first));
}

void RepositorySelectionController::updateAfterOperationProgress() {
    if (context_.isInConflictMode()) {
        // Needed for the case without unmerged files. In the other case
        // selectFirstWorkingTreeFile() calls it again, which returns early once both flags are on.
        showWorkingTreeIfNeeded();
        if (context_.workingTreeManager().hasUnmergedFiles()) {
            selectFirstWorkingTreeFile();
        } else {
            deselectFile();
        }
        return;
    }
    deselectFile();
    // Reached only outside conflict mode. Changes that remain, or an operation still in progress,
    // keep the view up, though the file selection is gone by now.
    hideWorkingTreeIfClean();
}

void RepositorySelectionController::selectBranch(const std::optional<std::string>& name,
                                                 const std::function<void(const std::string&)>& completion) {
    if (!name) return;
    const auto& branches = context_.branches();
    // Tags and stashes wait for the branch lists too, although they are looked up elsewhere. This
    // and the other early returns skip the completion.
    if (!branches) return;

    std::optional<std::string> hash;
    // The first match wins, so if a local branch and a tag are both called v1, the branch's hash
    // is selected.
    if (const auto* ref = refNamed(branches->local, *name)) {
        hash = ref->hash;
    } else if (const auto* remote = refNamed(branches->remote, *name)) {
        hash = remote->hash;
    } else if (const auto* tag = refNamed(context_.refManager().tags(), *name)) {
        hash = tag->hash;
    } else {
        for (const kelvane::Stash& stash : context_.stashManager().stashes()) {
            // A stash is matched by its full hash, so for a stash the caller passes the hash as
            // the name.
            if (stash.hash == *name) {
                hash = stash.hash;
                break;
            }
        }
    }
    if (!hash) return;
    // A copy: the selection's observers run before the completion.
    const std::string selected = *hash;
    selectCommit(selected);
    if (completion) completion(selected);
}

void RepositorySelectionController::refreshSuggestedTokens() {
    QStringList branchNames;
    // Only local branches are offered. Before the lists are loaded the names stay empty, and the
    // result is published all the same, replacing earlier suggestions.
    if (const auto& branches = context_.branches()) {
        for (const kelvane::GitRef& ref : branches->local) branchNames.append(QString::fromStdString(ref.name));
    }
    const QList<SearchToken> tokens = context_.commitManager().search().suggestedTokens(branchNames);
    uiState_.setSuggestedTokens(std::vector<SearchToken>(tokens.begin(), tokens.end()));
}

const kelvane::Commit* RepositorySelectionController::commitFor(const std::string& id) const {
    return context_.commitManager().commitFor(id);
}

}  // namespace nemora
