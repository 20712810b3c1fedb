/*
 * Runs the conflict editor for one file: it loads the file, holds the choices and the projection
 * built from them, and saves the result. A load passes from loadFile through load to apply, and
 * compares its generation number after waiting, so that a superseded load cannot fill the editor.
 * User actions change selection_ first, then projection_, and end in refreshDerivedState, which
 * brings the save state and side headers into line. A save works on copies taken before it starts,
 * so it does not need the view model afterwards.
 */
#include "Features/Conflict/Editor/ConflictViewModel.h"

#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/ConflictManager.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/BlockingCall.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/Observable.h"
#include "Features/Conflict/Resolution/ConflictResolutionApplier.h"

#include <QPointer>

namespace nemora {

namespace {

// Stands in for a load whose view model went before the work began, so the work still returns a
// task.
QCoro::Task<void> conflictCompleted() { co_return; }

QCoro::Task<ConflictProjection> buildOffThread(std::shared_ptr<const LoadedConflictSession> session,
                                               ConflictSelection selection) {
    // The lambda owns a share of the session and its own selection, so the build reads nothing
    // that the view model may change or destroy meanwhile.
    auto building = runBlocking([session, selection = std::move(selection)] {
        return ConflictProjection(session->document, selection);
    });
    co_return co_await std::move(building);
}

// Runs after a save even when the view model went meanwhile, so it watches
// the session's objects it touches rather than a view model.
QCoro::Task<void> refreshAfterSave(RepositoryContext& context, RepositorySelectionController& selection) {
    // Both guards are made before the first wait, while the references are still valid. After each
    // wait the object used next is checked: the context before its second refresh, the selection
    // controller before its update.
    LifetimeGuard contextGuard(&context);
    LifetimeGuard selectionGuard(&selection);
    auto tree = context.refreshWorkingTree();
    co_await std::move(tree);
    contextGuard.throwIfGone();
    auto commits = context.refreshCommits();
    co_await std::move(commits);
    selectionGuard.throwIfGone();
    selection.updateAfterOperationProgress();
}

}  // namespace

ConflictViewModel::ConflictViewModel(RepositorySession& session, QObject* parent)
    : ConflictViewModel(session, buildOffThread, parent) {}

ConflictViewModel::ConflictViewModel(RepositorySession& session, ProjectionBuilder buildProjection, QObject* parent)
    : QObject(parent),
      // No gate: the editor's loads and saves never wait behind a batch's.
      loader_(session.context().repository(), session.context().conflictManager(), session.analyticsReporter()),
      actions_(session.actions()),
      errorReporter_(session.errorReporter()),
      uiState_(session.uiState()),
      buildProjection_(std::move(buildProjection)) {
    // Saves copy this callback and may run it after the view model is gone, so it captures watched
    // pointers to the session's objects and not `this`.
    QPointer<RepositoryContext> context(&session.context());
    QPointer<RepositorySelectionController> selection(&session.selection());
    afterResolution_ = [context, selection]() -> QCoro::Task<void> {
        // The session owns both; once it is gone there is nothing to refresh.
        if (!context || !selection) throw base::CancellationError();
        // The lambda is a plain function, not a coroutine: it checks the pointers when called, and
        // the task it returns refers to the objects themselves and not to the captures.
        return refreshAfterSave(*context, *selection);
    };
}

ConflictViewModel::~ConflictViewModel() = default;

// The reference points into the current session or at a shared empty list, so do not hold it
// across a change of session.
const std::vector<ConflictHunk>& ConflictViewModel::hunks() const {
    static const std::vector<ConflictHunk> none;
    return session_ ? session_->document.hunks : none;
}

// Loading

QCoro::Task<void> ConflictViewModel::loadFile(std::optional<GitFile> file) {
    if (!file || file->kind() != GitFile::Case::unstaged) {
        // Also drops a load still running, which would otherwise fill the
        // editor after it was asked to show nothing.
        ++loadGeneration_;
        resetState();
        co_return;
    }
    // Taking a new number makes loads still waiting out of date; they notice when they resume.
    const std::uint64_t generation = ++loadGeneration_;
    setIsLoading(true);
    // The old file is cleared before the new one arrives, so no click or save can reach it during
    // the load.
    resetState();

    QPointer<ConflictViewModel> self(this);
    // The work holds a watched pointer and its own copy of the file, because it may start after
    // the view model or the argument is gone.
    ErrorReporting::Work work = [self, workingTreeFile = *file->workingTreeFile(), generation] {
        if (!self) return conflictCompleted();
        return self->load(workingTreeFile, generation);
    };
    auto running = errorReporter_.runCatching(ErrorPresentationPolicy::alert, std::move(work));
    co_await std::move(running);
}

// Ends the loading state that loadFile begins. The load itself does not clear the flag, whether it
// succeeds, fails or is superseded.
void ConflictViewModel::finishLoading() { setIsLoading(false); }

QCoro::Task<void> ConflictViewModel::load(kelvane::WorkingTreeFile file, std::uint64_t generation) {
    LifetimeGuard guard(this);
    // Taken before `file` is moved into the loader; it is needed later to check the session and to
    // find the summary.
    const std::string path = file.path();
    std::optional<ConflictLoadResult> result;
    try {
        auto loading = loader_.load(std::move(file));
        result = co_await std::move(loading);
    } catch (...) {
        // A superseded load's failure is nobody's concern any more.
        if (!guard || generation != loadGeneration_) throw base::CancellationError();
        // This is still the current load, so its failure goes on to runCatching in loadFile.
        throw;
    }
    // The guard comes before the generation test, because loadGeneration_ belongs to an object
    // that may have been destroyed during the wait.
    guard.throwIfGone();
    if (generation != loadGeneration_) co_return;

    // A result of another kind carries no session to show, so the editor stays empty.
    if (result->kind() != ConflictLoadResult::Case::loaded) {
        resetState();
        co_return;
    }
    auto applying = apply(*result->session(), generation);
    const bool shown = co_await std::move(applying);
    guard.throwIfGone();
    // A load whose session was dropped must not adopt its summary: it would
    // put its file's suggestions on the hunks of the file shown now.
    if (!shown || generation != loadGeneration_ || !session_ || session_->filePath != path) co_return;
    // A batch resolve may already have handled this file before it was opened; its summary then
    // supplies the suggestions.
    if (const auto* progress = uiState_.batchResolve()) {
        if (auto summary = progress->summary(path)) adopt(*summary);
    }
}

// Builds the projection first and changes the editor only afterwards, so a superseded load leaves
// no trace. Returns whether the session was put in place.
QCoro::Task<bool> ConflictViewModel::apply(LoadedConflictSession session, std::uint64_t generation) {
    auto loaded = std::make_shared<const LoadedConflictSession>(std::move(session));
    ConflictSelection selection(loaded->document);
    LifetimeGuard guard(this);
    // The selection is needed again below, so it is not moved into the builder.
    auto building = buildProjection_(loaded, selection);
    auto projection = co_await std::move(building);
    guard.throwIfGone();
    if (generation != loadGeneration_) co_return false;

    // Set before sessionChanged is emitted, so a listener reading the selection finds the one made
    // for the new document.
    selection_ = std::move(selection);
    setSession(loaded);
    replaceProjection(std::move(projection));
    // The origins are set without a signal of their own; refreshDerivedState emits sidesChanged
    // for them.
    sides_.ours.origin = loaded->origins.ours;
    sides_.theirs.origin = loaded->origins.theirs;
    refreshDerivedState();
    co_return true;
}

void ConflictViewModel::adopt(const ConflictResolveSummary& summary) {
    setLastResolveSummary(summary);
    // The file written for review holds exactly the open hunks, so the
    // entries match the hunks by position; otherwise they match nothing.
    const auto& current = hunks();
    // With hunk ids 4 and 7 and suggestions for the second position only, the map becomes {7:
    // suggestion}. When the counts differ, suggestions_ stays as it was.
    if (summary.suggestions.size() == current.size()) {
        std::map<int, ConflictSuggestion> byHunk;
        for (std::size_t i = 0; i < current.size(); ++i) {
            if (summary.suggestions[i]) byHunk.emplace(current[i].id, *summary.suggestions[i]);
        }
        setSuggestions(std::move(byHunk));
    }
    // The suggestions are shown only if at least one hunk has one.
    setIsSuggestionsPresented(!suggestions_.empty());
}

// Derived state

void ConflictViewModel::refreshDerivedState() {
    // Call this after selection_ has changed. Without a session the save state and the side flags
    // keep their values, and resetState clears them instead.
    if (session_) {
        const auto& document = session_->document;
        setCanSave(selection_.canSave(document));
        for (const auto side : allConflictSides) sides_[side].allSelected = selection_.allSelected(side, document);
    }
    emit sidesChanged();
    // The version rises even when canSave and the side flags stay the same, as when a second line
    // of a hunk is ticked, so observers still learn of the change.
    ++selectionVersion_;
    emit selectionVersionChanged();
}

// Returns the editor to showing no file. It leaves loadGeneration_ and the loading flag alone, so
// a running load is dropped by loadFile's new number and not by this call.
void ConflictViewModel::resetState() {
    setSession(nullptr);
    selection_ = ConflictSelection();
    // Comparing with the empty projection stops at the row counts.
    if (!(projection_ == ConflictProjection())) replaceProjection(ConflictProjection());
    if (!(sides_ == SidePair<ConflictSideViewState>())) {
        sides_ = SidePair<ConflictSideViewState>();
        emit sidesChanged();
    }
    setCanSave(false);
    setIsSuggestionsPresented(false);
    setLastResolveSummary(std::nullopt);
    setSuggestions({});
    ++selectionVersion_;
    emit selectionVersionChanged();
}

// User actions

void ConflictViewModel::dispatch(const ConflictToggleAction& action) {
    if (!session_) return;
    const auto& document = session_->document;
    selection_.apply(action, document);
    // A click affects one hunk, so only that hunk is updated; setAll touches every hunk and
    // rebuilds the projection. The selection must change first, because the projection is made
    // from it.
    projection_.update(action.hunkID, document, selection_);
    emit projectionChanged();
    refreshDerivedState();
}

void ConflictViewModel::setAll(ConflictSide side, bool selected) {
    if (!session_) return;
    const auto& document = session_->document;
    selection_.setAll(side, selected, document);
    replaceProjection(ConflictProjection(document, selection_));
    refreshDerivedState();
}

// Looks up by position in the file and returns the hunk's id with a copy of its suggestion; a
// position past the end or a hunk without a suggestion gives nothing.
std::optional<std::pair<int, ConflictSuggestion>> ConflictViewModel::suggestion(std::size_t hunkIndex) const {
    const auto& current = hunks();
    if (hunkIndex >= current.size()) return std::nullopt;
    const int id = current[hunkIndex].id;
    const auto found = suggestions_.find(id);
    if (found == suggestions_.end()) return std::nullopt;
    return std::pair{id, found->second};
}

bool ConflictViewModel::canApplySuggestion(int hunkID) const {
    if (!session_) return false;
    const auto found = suggestions_.find(hunkID);
    if (found == suggestions_.end()) return false;
    const auto& edits = found->second.outsideEdits;
    // Makes the edits on trial and discards the result: only whether they fit the current document
    // matters. A suggestion without outside edits needs no such trial.
    return edits.empty() || ConflictResolutionApplier::applyingOutsideEdits(session_->document, edits).has_value();
}

void ConflictViewModel::applySuggestion(int hunkID) {
    if (!session_) return;
    const auto found = suggestions_.find(hunkID);
    if (found == suggestions_.end()) return;
    // A copy, because setSuggestions below replaces the map that `found` points into.
    const ConflictSuggestion suggestion = found->second;
    if (suggestion.outsideEdits.empty()) {
        selection_.applySuggestion(suggestion.resolvedLines, hunkID);
        projection_.update(hunkID, session_->document, selection_);
        emit projectionChanged();
        refreshDerivedState();
        return;
    }
    auto edited = ConflictResolutionApplier::applyingOutsideEdits(session_->document, suggestion.outsideEdits);
    // Nothing has been changed yet, so edits that do not fit leave the editor as it was.
    if (!edited) return;
    // The shared session is const and may have other holders, so a copy gets the edited document.
    // The copy keeps the workingText of the load, which saveResolution later passes on as the text
    // the choices were made on.
    auto session = std::make_shared<LoadedConflictSession>(*session_);
    session->document = std::move(*edited);
    // Choices for the other hunks are kept under their ids, which therefore have to mean the same
    // hunks in the edited document.
    selection_.applySuggestion(suggestion.resolvedLines, hunkID);
    setSession(session);
    // The edits lie outside the hunk, so updating its rows alone would not show them.
    replaceProjection(ConflictProjection(session->document, selection_));
    // The edits are in the document now; applying the suggestion again must
    // not make them twice.
    auto suggestions = suggestions_;
    suggestions[hunkID] = suggestion.withoutOutsideEdits();
    setSuggestions(std::move(suggestions));
    refreshDerivedState();
}

// Turns false again once a click or setAll replaces the hunk's selection.
bool ConflictViewModel::isSuggestionApplied(int hunkID) const {
    return session_ && selection_[hunkID].suggestedLines.has_value();
}

// Guards saving and resolving against a file other than the one shown, as when the caller's file
// has changed but its load has not finished.
bool ConflictViewModel::isLoadedFile(const std::optional<GitFile>& file) const {
    return session_ && file && file->kind() == GitFile::Case::unstaged && file->path() == session_->filePath;
}

// Saving and resolving

QCoro::Task<void> ConflictViewModel::saveResolution(std::optional<GitFile> file) {
    if (!isLoadedFile(file)) co_return;
    auto rendered = selection_.resolvedContent(session_->document);
    // An unresolved hunk is rendered with its markers, and those must not be saved as a
    // resolution.
    if (!rendered.allResolved) co_return;

    // These copies and the captured strings let the work finish without touching the view model.
    const ConflictFileLoader loader = loader_;
    const AfterResolution afterResolution = afterResolution_;
    ErrorReporting::Work work = [loader, afterResolution, path = session_->filePath,
                                 content = std::move(rendered.content), loadedText = session_->workingText,
                                 hunkCount = static_cast<int>(session_->document.hunks.size())] {
        return saveAndMoveOn(loader, afterResolution, path, content, loadedText, hunkCount);
    };
    auto running = errorReporter_.runCatching(ErrorPresentationPolicy::alert, std::move(work));
    co_await std::move(running);
}

QCoro::Task<void> ConflictViewModel::saveAndMoveOn(ConflictFileLoader loader, AfterResolution afterResolution,
                                                   std::string path, std::string content, std::string loadedText,
                                                   int hunkCount) {
    // Only over the bytes the choices were made on: a file changed outside
    // since it was loaded keeps that change.
    auto saving = loader.save(std::move(path), std::move(content), std::move(loadedText), hunkCount);
    co_await std::move(saving);
    // Reached only when the save did not throw, so a failed save refreshes nothing.
    auto after = afterResolution();
    co_await std::move(after);
}

void ConflictViewModel::resolveWithAI(std::optional<GitFile> file) {
    if (!isLoadedFile(file)) return;
    // isLoadedFile has already established that `file` holds an unstaged file, so it can be
    // dereferenced here.
    actions_.startResolveConflicts(*file->workingTreeFile(), AnalyticsSource::button);
}

// Setters

void ConflictViewModel::setIsSuggestionsPresented(bool presented) {
    // Like the other setters built on assignIfChanged, it signals only a real change, so setting
    // the same value again is silent.
    if (assignIfChanged(isSuggestionsPresented_, presented)) emit isSuggestionsPresentedChanged();
}

void ConflictViewModel::setSession(std::shared_ptr<const LoadedConflictSession> session) {
    // Every loaded or edited session is a new value; equal contents are
    // not worth comparing whole files for.
    if (assignIfChanged(session_, std::move(session))) emit sessionChanged();
}

// Signals without comparing; resetState does its own check to avoid a needless signal.
void ConflictViewModel::replaceProjection(ConflictProjection projection) {
    projection_ = std::move(projection);
    emit projectionChanged();
}

void ConflictViewModel::setCanSave(bool value) {
    if (assignIfChanged(canSave_, value)) emit canSaveChanged();
}

void ConflictViewModel::setIsLoading(bool value) {
    if (assignIfChanged(isLoading_, value)) emit isLoadingChanged();
}

void ConflictViewModel::setLastResolveSummary(std::optional<ConflictResolveSummary> summary) {
    if (assignIfChanged(lastResolveSummary_, std::move(summary))) emit lastResolveSummaryChanged();
}

void ConflictViewModel::setSuggestions(std::map<int, ConflictSuggestion> suggestions) {
    if (assignIfChanged(suggestions_, std::move(suggestions))) emit suggestionsChanged();
}

}  // namespace nemora
