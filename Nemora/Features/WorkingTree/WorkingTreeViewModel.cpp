/*
 * Holds the selected rows of both lists, the pending delete-conflict question and the line counts,
 * and hands file actions on to the session's shared actions. Row changes go through two setters
 * that notify only on a real change and then publish the single selected row derived from both
 * sets. prepareDeleteConflict records a question and raises the alert; resolveDeleteConflict
 * consumes it and marks the path, so that claimStagingWithSelectionSet can recognise the staging
 * event that follows. Code that resumes after a wait must not touch members unless the model still
 * exists, which guards or cancellation ensure.
 */
#include "Features/WorkingTree/WorkingTreeViewModel.h"

#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/ConflictManager.h"
#include "Core/Managers/StashManager.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/WorkingTreeAnalyticsEvent.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/Observable.h"
#include "Features/WorkingTree/WorkingTreeCoordinator.h"

#include <algorithm>
#include <utility>

namespace nemora {

namespace {

// Keeps the order of `files`. Without `only` each file counts; with it, one unstaged and two
// staged files filtered for unstaged give a single path.
std::vector<std::string> pathsOf(const std::vector<GitFile>& files, std::optional<GitFile::Case> only) {
    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (const auto& file : files) {
        if (!only || file.kind() == *only) paths.push_back(file.path());
    }
    return paths;
}

// The ids of `selected` that `list` still shows; one walk over the list.
WorkingTreeViewModel::RowSet stillListed(const WorkingTreeViewModel::RowSet& selected,
                                         const std::vector<GitFile>& list) {
    WorkingTreeViewModel::RowSet kept;
    for (const auto& file : list) {
        // Once all selected ids are found the rest of the list is skipped, and an empty selection
        // ends at the first file. An id that has left the list costs the full walk.
        if (kept.size() == selected.size()) break;
        std::string id = file.id();
        if (selected.contains(id)) kept.insert(std::move(id));
    }
    return kept;
}

}  // namespace

WorkingTreeViewModel::WorkingTreeViewModel(RepositorySession& session, std::unique_ptr<CommitComposing> commitSection,
                                           QObject* parent)
    : WorkingTreeEventHandling(parent),
      context_(session.context()),
      actions_(session.actions()),
      selection_(session.selection()),
      errorReporter_(session.errorReporter()),
      analyticsReporter_(session.analyticsReporter()),
      engine_(session.context().repository(), this),
      commitSection_(std::move(commitSection)) {
    auto& tree = context_.workingTreeManager();
    // Signals are forwarded to signals, so listeners need to know this model only and not the
    // manager behind it.
    connect(&tree, &WorkingTreeManager::unstagedChanged, this, &WorkingTreeViewModel::unstagedChanged);
    connect(&tree, &WorkingTreeManager::stagedChanged, this, &WorkingTreeViewModel::stagedChanged);
    connect(&tree, &WorkingTreeManager::contentPublished, this,
            &WorkingTreeViewModel::workingTreeContentPublished);
    connect(&tree, &WorkingTreeManager::fsTriggeredVersionChanged, this,
            &WorkingTreeViewModel::workingTreeFSVersionChanged);
    connect(&tree, &WorkingTreeManager::hasUnmergedFilesChanged, this, &WorkingTreeViewModel::hasUnmergedFilesChanged);

    coordinator_ = std::make_unique<WorkingTreeCoordinator>(context_, this);
    // The composer is optional; each later use checks for it too.
    if (commitSection_) {
        // Starting a commit empties the selection in both lists.
        connect(commitSection_.get(), &CommitComposing::commitStarted, this,
                [this] { setSelectedRow(std::nullopt); });
        connect(commitSection_.get(), &CommitComposing::commitFailed, this, &WorkingTreeViewModel::refreshLineStats);
    }
    // Started last, when the forwards and the composer connections are in place.
    coordinator_->start();
}

WorkingTreeViewModel::~WorkingTreeViewModel() {
    // The coordinator was given a pointer to this model, so it goes first, while the model is
    // still whole. Cancelling then keeps a pending line count from writing its result here.
    coordinator_.reset();
    lineStatsRuns_.cancel();
}

// state

void WorkingTreeViewModel::setShowDestructiveAlert(bool shown) {
    // Like the other setters, this is silent when the value stays the same, so a handler that
    // writes an equal value back does not start another round.
    if (assignIfChanged(showDestructiveAlert_, shown)) emit showDestructiveAlertChanged();
}

void WorkingTreeViewModel::setShowDeleteConflictAlert(bool shown) {
    if (assignIfChanged(showDeleteConflictAlert_, shown)) emit showDeleteConflictAlertChanged();
}

void WorkingTreeViewModel::setPendingDeleteConflictFile(std::optional<GitFile> file) {
    if (assignIfChanged(pendingDeleteConflictFile_, std::move(file))) emit pendingDeleteConflictFileChanged();
}

// The alert flag is not touched here; the view lowers it before it calls this.
void WorkingTreeViewModel::cancelDeleteConflict() {
    setPendingDeleteConflictFile(std::nullopt);
    setSelectedRow(std::nullopt);
}

void WorkingTreeViewModel::setLineStats(kelvane::LineStats stats) {
    if (assignIfChanged(lineStats_, stats)) emit lineStatsChanged();
}

// Handlers of the row signal run before the single row is published and may empty the other list.
// With `a` selected here and `b` then picked in the staged list, the handler clears `a`, the
// nested call publishes `b`, and the outer publish finds nothing new. Listeners thus see one step
// from `a` to `b`.
void WorkingTreeViewModel::setSelectedUnstagedRows(RowSet rows) {
    if (!assignIfChanged(selectedUnstagedRows_, std::move(rows))) return;
    emit selectedUnstagedRowsChanged();
    publishSelectedRow();
}

void WorkingTreeViewModel::setSelectedStagedRows(RowSet rows) {
    if (!assignIfChanged(selectedStagedRows_, std::move(rows))) return;
    emit selectedStagedRowsChanged();
    publishSelectedRow();
}

// The single row depends on both sets, so it is compared with the value last announced and not
// with the set that changed.
void WorkingTreeViewModel::publishSelectedRow() {
    if (assignIfChanged(publishedSelectedRow_, selectedRow())) emit selectedRowChanged();
}

// The staged set counts only while no unstaged row is selected. Unstaged {a, b} with staged {c}
// gives none, although one list holds a single row.
std::optional<std::string> WorkingTreeViewModel::selectedRow() const {
    const RowSet& rows = selectedUnstagedRows_.empty() ? selectedStagedRows_ : selectedUnstagedRows_;
    if (rows.size() != 1) return std::nullopt;
    return *rows.begin();
}

// Read from the manager at each call, as the model keeps no copy. The reference should not be held
// across a reload.
const std::vector<GitFile>& WorkingTreeViewModel::unstaged() const { return context_.workingTreeManager().unstaged(); }
const std::vector<GitFile>& WorkingTreeViewModel::staged() const { return context_.workingTreeManager().staged(); }

std::int64_t WorkingTreeViewModel::workingTreeFSVersion() const {
    return context_.workingTreeManager().fsTriggeredVersion();
}

const std::filesystem::path& WorkingTreeViewModel::repoURL() const { return context_.repoURL(); }
bool WorkingTreeViewModel::hasUnmergedFiles() const { return context_.workingTreeManager().hasUnmergedFiles(); }
bool WorkingTreeViewModel::canContinueOperation() const { return context_.conflictManager().canContinueOperation(); }

std::optional<kelvane::ConflictOperation> WorkingTreeViewModel::currentOperation() const {
    return context_.conflictManager().currentOperation();
}

// A stash that conflicts leaves unmerged files but, unlike a merge or rebase, no operation in
// progress, so the missing operation tells it apart.
bool WorkingTreeViewModel::isStashConflict() const { return hasUnmergedFiles() && !currentOperation(); }

std::optional<std::string> WorkingTreeViewModel::rebaseHeadName() const {
    return context_.conflictManager().rebaseHeadName();
}

std::optional<std::string> WorkingTreeViewModel::rebaseOnto() const { return context_.conflictManager().rebaseOnto(); }

// selection

const GitFile* WorkingTreeViewModel::findRow(const std::vector<GitFile>& list, const std::string& id) const {
    const auto found = std::find_if(list.begin(), list.end(), [&id](const GitFile& file) { return file.hasId(id); });
    return found == list.end() ? nullptr : &*found;
}

// An id found in neither list leaves the selection as it is. The lookup tries the unstaged list
// first.
void WorkingTreeViewModel::setSelectedRow(const std::optional<std::string>& id) {
    if (!id) {
        setSelectedUnstagedRows({});
        setSelectedStagedRows({});
    } else if (findRow(unstaged(), *id)) {
        // The new row is set before the other list is emptied, so the published row moves straight
        // to it without passing through none.
        setSelectedUnstagedRows({*id});
        setSelectedStagedRows({});
    } else if (findRow(staged(), *id)) {
        setSelectedStagedRows({*id});
        setSelectedUnstagedRows({});
    }
}

// Exactly one row empties the other list, while several rows leave it alone, so both lists can
// hold rows at the same time.
void WorkingTreeViewModel::handleUnstagedSelectionChange(const RowSet& rows) {
    if (rows.size() == 1) {
        setSelectedStagedRows({});
    } else if (rows.empty() && selectedStagedRows_.empty()) {
        setSelectedRow(std::nullopt);
    }
}

// The same rule seen from the staged list. The two handlers do not chase each other, since
// emptying a list that is already empty notifies nobody.
void WorkingTreeViewModel::handleStagedSelectionChange(const RowSet& rows) {
    if (rows.size() == 1) {
        setSelectedUnstagedRows({});
    } else if (rows.empty() && selectedUnstagedRows_.empty()) {
        setSelectedRow(std::nullopt);
    }
}

// Replaces the selection of both lists; without staged files nothing is changed.
bool WorkingTreeViewModel::selectFirstStagedRow() {
    if (staged().empty()) return false;
    setSelectedUnstagedRows({});
    setSelectedStagedRows({staged().front().id()});
    return true;
}

bool WorkingTreeViewModel::selectLastUnstagedRow() {
    if (unstaged().empty()) return false;
    setSelectedStagedRows({});
    setSelectedUnstagedRows({unstaged().back().id()});
    return true;
}

// Each set is checked against its own list only, so a row that moved to the other side is dropped,
// not followed. Both results are computed before either is written, because the first write
// already runs listeners that can change the other set.
void WorkingTreeViewModel::pruneSelection() {
    RowSet unstagedKept = stillListed(selectedUnstagedRows_, unstaged());
    RowSet stagedKept = stillListed(selectedStagedRows_, staged());
    setSelectedUnstagedRows(std::move(unstagedKept));
    setSelectedStagedRows(std::move(stagedKept));
}

// Picks the row to highlight after `file` may have left its list. The id goes through
// setSelectedRow, which searches the model's own lists, so `currentList` should match one of them
// for the choice to take effect.
void WorkingTreeViewModel::selectSourceListRow(const GitFile& file, const std::vector<GitFile>& previousList,
                                               const std::vector<GitFile>& currentList) {
    const std::string id = file.id();
    if (findRow(currentList, id)) {
        setSelectedRow(id);
        return;
    }
    // Has to come before the position is computed: size() - 1 on an empty list would wrap around
    // to a huge index.
    if (currentList.empty()) {
        setSelectedRow(std::nullopt);
        return;
    }
    // Path and side first: a full comparison builds both ids.
    const auto previous = std::find_if(previousList.begin(), previousList.end(), [&file](const GitFile& entry) {
        return entry.kind() == file.kind() && entry.path() == file.path() && entry == file;
    });
    // A file the previous list did not hold has no position to keep, so the first row is taken.
    if (previous == previousList.end()) {
        setSelectedRow(currentList.front().id());
        return;
    }
    // The row that moved up into the gap is chosen. If b leaves [a, b, c], index 1 of [a, c] is c;
    // if c leaves, index 2 is capped at 1 and gives b.
    const auto position = std::min(static_cast<std::size_t>(previous - previousList.begin()), currentList.size() - 1);
    setSelectedRow(currentList[position].id());
}

// True once for each mark set by resolveDeleteConflict: the mark is removed by the call, so a
// later staging of the same path is treated as an ordinary one.
bool WorkingTreeViewModel::claimStagingWithSelectionSet(const std::string& path) {
    return answeredPaths_.erase(path) > 0;
}

// file actions

QCoro::Task<void> WorkingTreeViewModel::stageFile(GitFile file, AnalyticsSource source) {
    // A file from the wrong side is ignored without an error; unstageFile does the same for files
    // that are not staged.
    if (file.kind() != GitFile::Case::unstaged) co_return;
    auto running = actions_.stageFile(file.path(), source);
    co_await std::move(running);
}

QCoro::Task<void> WorkingTreeViewModel::unstageFile(GitFile file, AnalyticsSource source) {
    if (file.kind() != GitFile::Case::staged) co_return;
    auto running = actions_.unstageFile(file.path(), source);
    co_await std::move(running);
}

QCoro::Task<void> WorkingTreeViewModel::stageFiles(std::vector<GitFile> files, AnalyticsSource source) {
    // In a mixed selection only the unstaged files go on, and if none are left the action is not
    // started at all.
    auto paths = pathsOf(files, GitFile::Case::unstaged);
    if (paths.empty()) co_return;
    auto running = actions_.stageFiles(std::move(paths), source);
    co_await std::move(running);
}

QCoro::Task<void> WorkingTreeViewModel::unstageFiles(std::vector<GitFile> files, AnalyticsSource source) {
    auto paths = pathsOf(files, GitFile::Case::staged);
    if (paths.empty()) co_return;
    auto running = actions_.unstageFiles(std::move(paths), source);
    co_await std::move(running);
}

QCoro::Task<void> WorkingTreeViewModel::stageAllFiles(AnalyticsSource source) {
    auto running = actions_.stageAllFiles(source);
    co_await std::move(running);
}

QCoro::Task<void> WorkingTreeViewModel::unstageAllFiles(AnalyticsSource source) {
    // The composition is cleared before the unstaging starts, whatever its outcome.
    if (commitSection_) commitSection_->clearComposition();
    auto running = actions_.unstageAllFiles(source);
    co_await std::move(running);
}

QCoro::Task<void> WorkingTreeViewModel::discardFile(GitFile file, AnalyticsSource source) {
    // Committed files have no working-tree change to discard. The other two sides need different
    // actions, chosen below.
    if (file.kind() == GitFile::Case::committed) co_return;
    auto running = file.kind() == GitFile::Case::unstaged ? actions_.discardFile(file.path(), source)
                                                          : actions_.discardStagedFile(file.path(), source);
    co_await std::move(running);
}

QCoro::Task<void> WorkingTreeViewModel::discardAllFiles(AnalyticsSource source) {
    auto running = actions_.discardAllFiles(source);
    co_await std::move(running);
}

QCoro::Task<void> WorkingTreeViewModel::discardUnstagedChanges(AnalyticsSource source) {
    auto running = actions_.discardUnstagedChanges(source);
    co_await std::move(running);
}

QCoro::Task<void> WorkingTreeViewModel::stashFile(GitFile file, AnalyticsSource source) {
    auto running = actions_.stashFile(file.path(), std::nullopt, source);
    co_await std::move(running);
}

QCoro::Task<void> WorkingTreeViewModel::stashFiles(std::vector<GitFile> files, AnalyticsSource source) {
    // Files from either side can be stashed together, so no side is filtered out.
    auto running = actions_.stashFiles(pathsOf(files, std::nullopt), std::nullopt, source);
    co_await std::move(running);
}

QCoro::Task<void> WorkingTreeViewModel::ignore(std::string pattern, AnalyticsSource source) {
    auto running = actions_.ignore(std::move(pattern), source);
    co_await std::move(running);
}

void WorkingTreeViewModel::resolveAllConflicts(AnalyticsSource source) { actions_.startResolveAllConflicts(source); }

void WorkingTreeViewModel::hideIfClean() { selection_.hideWorkingTreeIfClean(); }

void WorkingTreeViewModel::trackFinderReveal(std::int64_t fileCount) {
    analyticsReporter_.track(WorkingTreeAnalyticsEvent::finderReveal(fileCount));
}

void WorkingTreeViewModel::trackExternalEditorOpened(std::int64_t fileCount) {
    analyticsReporter_.track(WorkingTreeAnalyticsEvent::externalEditorOpened(fileCount));
}

// reload and line counts

QCoro::Task<void> WorkingTreeViewModel::loadWorkingTree() {
    // The reload runs inside the error reporter, under the policy that presents a failure as an
    // alert.
    ErrorReporting::Work body = [this] { return reload(); };
    auto running = errorReporter_.runCatching(ErrorPresentationPolicy::alert, std::move(body));
    co_await std::move(running);
}

QCoro::Task<void> WorkingTreeViewModel::reload() {
    LifetimeGuard guard(this);
    auto refresh = context_.refreshWorkingTree();
    co_await std::move(refresh);
    // The refresh belongs to the context and can finish after this model is gone; the throw keeps
    // the composer step from touching it.
    guard.throwIfGone();
    // Comes after the refresh because the stash-conflict check reads the unmerged state of the
    // tree.
    prepopulateComposer();
}

void WorkingTreeViewModel::prepopulateComposer() {
    if (!commitSection_) return;
    // The stash this window applied, never the newest of the list: a pop that
    // stopped keeps its stash wherever it is, and an apply may take any.
    const auto& applied = context_.stashManager().conflictedStashMessage();
    // Stays empty when no applied stash is recorded; the composer is still told whether a stash
    // conflict exists.
    std::optional<QString> message;
    if (applied) message = QString::fromStdString(*applied);
    commitSection_->prepopulateForStashConflictIfNeeded(isStashConflict(), message);
}

void WorkingTreeViewModel::refreshLineStats() {
    // Each request supersedes the one before: when two reloads follow closely, the older run ends
    // as cancelled and only the newer writes its counts.
    const base::CancellationToken token = lineStatsRuns_.next();
    // countLines ends quietly on cancellation and writes (0, 0) on failure.
    startDetached(countLines(token), logUnexpectedFailure);
}

QCoro::Task<void> WorkingTreeViewModel::countLines(base::CancellationToken token) {
    const std::optional<std::string> againstHead;
    kelvane::LineStats stats;
    try {
        auto counting = engine_.call(token, &kelvane::DiffReadable::getLineStats, againstHead);
        stats = co_await std::move(counting);
    } catch (const base::CancellationError&) {
        // Leaves the previous counts in place, unlike a failure, which resets them to zero.
        co_return;  // superseded, or the model is gone
    } catch (...) {
        // A repository without commits, say: nothing to count against.
        stats = {};
    }
    setLineStats(stats);
}

// delete conflicts

QCoro::Task<bool> WorkingTreeViewModel::prepareDeleteConflict(GitFile file) {
    LifetimeGuard guard(this);
    std::optional<ConflictKind> kind;
    try {
        auto lookup = context_.conflictManager().conflictKind(file.path());
        kind = co_await std::move(lookup);
    } catch (...) {
        // A kind that could not be read is treated like no delete conflict, so a failed lookup
        // ends in false and not in an error.
        kind.reset();
    }
    // Stands outside the try block, so the exception reaches the caller instead of being taken for
    // a failed lookup.
    guard.throwIfGone();
    // The selection is checked again because the user may have picked another row during the
    // lookup. Content conflicts need no delete question.
    if (!kind || selectedRow() != file.id() || *kind == ConflictKind::content) co_return false;
    // All three are written before anyone hears of one: the alert reads them together.
    const bool fileChanged = assignIfChanged(pendingDeleteConflictFile_, std::move(file));
    const bool kindChanged = assignIfChanged(deleteConflictKind_, *kind);
    const bool shownChanged = assignIfChanged(showDeleteConflictAlert_, true);
    if (fileChanged) emit pendingDeleteConflictFileChanged();
    if (kindChanged) emit deleteConflictKindChanged();
    // Announced last, though the file and the kind are already in place for whoever reacts to it.
    if (shownChanged) emit showDeleteConflictAlertChanged();
    co_return true;
}

QCoro::Task<void> WorkingTreeViewModel::resolveDeleteConflict(DeleteConflictChoice choice, AnalyticsSource source) {
    // Without a pending file there is nothing to resolve. Since it is cleared below, a second call
    // for the same question also ends here.
    if (!pendingDeleteConflictFile_ || pendingDeleteConflictFile_->kind() != GitFile::Case::unstaged) co_return;
    // Copied out first, because the next line clears the file it comes from.
    std::string path = pendingDeleteConflictFile_->path();
    setPendingDeleteConflictFile(std::nullopt);
    setSelectedRow(std::nullopt);
    // The resolution stages the file, and its staging event would select the
    // row that took its place: a row the user never chose, picked or not
    // depending on whether a reload beat the event.
    answeredPaths_.insert(path);
    LifetimeGuard guard(this);
    bool resolved = false;
    try {
        auto running = actions_.resolveDeleteConflict(path, choice, source);
        resolved = co_await std::move(running);
    } catch (...) {
        // No staging event is expected after an exception, and a mark left behind would swallow
        // the next ordinary staging of this path. The error itself goes on to the caller.
        if (guard) answeredPaths_.erase(path);
        throw;
    }
    // A failed resolution may not have staged: no event comes to claim the path.
    if (!resolved && guard) answeredPaths_.erase(path);
}

}  // namespace nemora
