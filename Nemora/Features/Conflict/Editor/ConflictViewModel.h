#pragma once

#include "Core/Domain/Conflict/ConflictHunk.h"
#include "Core/Domain/Conflict/ConflictResolveSummary.h"
#include "Core/Domain/Conflict/ConflictSuggestion.h"
#include "Core/Domain/Conflict/SidePair.h"
#include "Core/Domain/GitFile.h"
#include "Features/Conflict/Domain/ConflictSelection.h"
#include "Features/Conflict/Domain/ConflictToggleAction.h"
#include "Features/Conflict/Editor/ConflictSideViewState.h"
#include "Features/Conflict/Loading/ConflictFileLoader.h"
#include "Features/Conflict/Loading/LoadedConflictSession.h"
#include "Features/Conflict/Projection/ConflictPane.h"
#include "Features/Conflict/Projection/ConflictProjection.h"

#include <QCoroTask>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nemora {

class ErrorReporting;
class RepositoryActions;
class RepositorySession;
class RepositoryUIState;

// The three-pane conflict editor's model: one conflicted file at a time, the
// user's line choices per hunk and the rows of the ours, theirs and output
// panes kept in step with them, the suggestions a language-model run left
// for the file, and saving once every hunk is resolved. Only the newest load
// is shown. A click rebuilds only its hunk's rows; choosing a whole side and
// a suggestion with outside edits rebuild every pane. GUI thread; the session
// must outlive it.
class ConflictViewModel : public QObject {
    Q_OBJECT

public:
    // Builds the panes of a loaded file; the default runs on the blocking pool.
    using ProjectionBuilder = std::function<QCoro::Task<ConflictProjection>(
        std::shared_ptr<const LoadedConflictSession>, ConflictSelection)>;
    // Run after a successful save; a failure is shown like a save failure.
    using AfterResolution = std::function<QCoro::Task<void>()>;

    explicit ConflictViewModel(RepositorySession& session, QObject* parent = nullptr);
    ConflictViewModel(RepositorySession& session, ProjectionBuilder buildProjection, QObject* parent = nullptr);
    ~ConflictViewModel() override;

    // Loads an unstaged working-tree file; anything else (none, a staged or a
    // committed file) empties the editor. Either way a load still running is
    // dropped. Never throws: a failure is shown and leaves the editor empty. `isLoading` turns true with a real
    // load and stays so until finishLoading().
    QCoro::Task<void> loadFile(std::optional<GitFile> file);
    void finishLoading();
    bool isBusy() const { return isLoading_; }

    // None while the editor is empty.
    const LoadedConflictSession* session() const { return session_.get(); }
    const ConflictProjection& projection() const { return projection_; }
    const SidePair<ConflictSideViewState>& sides() const { return sides_; }
    bool canSave() const { return canSave_; }
    bool isLoading() const { return isLoading_; }
    // Moves by one on every reset and every change of the choices, so the
    // tables know when to look at the row changes again.
    std::int64_t selectionVersion() const { return selectionVersion_; }
    const std::optional<ConflictResolveSummary>& lastResolveSummary() const { return lastResolveSummary_; }
    bool isSuggestionsPresented() const { return isSuggestionsPresented_; }
    void setIsSuggestionsPresented(bool presented);
    // The suggestions still to review, by hunk id.
    const std::map<int, ConflictSuggestion>& suggestions() const { return suggestions_; }

    // The loaded document's hunks; none while empty.
    const std::vector<ConflictHunk>& hunks() const;
    const PaneProjection& pane(ConflictPane pane) const { return projection_.panes[pane]; }

    // The user's choices; each does nothing while the editor is empty.
    void dispatch(const ConflictToggleAction& action);
    void setAll(ConflictSide side, bool selected);
    void setAllSelectedOn(ConflictSide side, bool selected) { setAll(side, selected); }

    // The suggestion of the hunk at `index` with that hunk's id; none past
    // the hunks or without one.
    std::optional<std::pair<int, ConflictSuggestion>> suggestion(std::size_t hunkIndex) const;
    // There is a suggestion and its outside edits still fit the document.
    bool canApplySuggestion(int hunkID) const;
    // Replaces the hunk's choice by the suggestion; its outside edits, if
    // any, change the document once and are dropped from the suggestion.
    void applySuggestion(int hunkID);
    bool isSuggestionApplied(int hunkID) const;

    // Saves and stages the loaded file when `file` is it and every hunk is
    // resolved, then reloads the working tree and the commits and lets the
    // selection move on; otherwise writes nothing. Never throws.
    QCoro::Task<void> saveResolution(std::optional<GitFile> file);
    // Starts a language-model resolution of the loaded file when `file` is
    // it; the summary it leaves is adopted when the file is loaded again.
    void resolveWithAI(std::optional<GitFile> file);

signals:
    void sessionChanged();
    void projectionChanged();
    void sidesChanged();
    void canSaveChanged();
    void isLoadingChanged();
    void selectionVersionChanged();
    void lastResolveSummaryChanged();
    void isSuggestionsPresentedChanged();
    void suggestionsChanged();

private:
    QCoro::Task<void> load(kelvane::WorkingTreeFile file, std::uint64_t generation);
    // True when the session is now the one shown.
    QCoro::Task<bool> apply(LoadedConflictSession session, std::uint64_t generation);
    void adopt(const ConflictResolveSummary& summary);
    static QCoro::Task<void> saveAndMoveOn(ConflictFileLoader loader, AfterResolution afterResolution,
                                           std::string path, std::string content, std::string loadedText,
                                           int hunkCount);
    void refreshDerivedState();
    void resetState();
    bool isLoadedFile(const std::optional<GitFile>& file) const;

    void setSession(std::shared_ptr<const LoadedConflictSession> session);
    // A projection handed here always differs from the one shown (a click
    // records its row change), so it notifies without comparing every row.
    void replaceProjection(ConflictProjection projection);
    void setCanSave(bool value);
    void setIsLoading(bool value);
    void setLastResolveSummary(std::optional<ConflictResolveSummary> summary);
    void setSuggestions(std::map<int, ConflictSuggestion> suggestions);

    ConflictFileLoader loader_;
    RepositoryActions& actions_;
    ErrorReporting& errorReporter_;
    RepositoryUIState& uiState_;
    AfterResolution afterResolution_;
    ProjectionBuilder buildProjection_;

    ConflictSelection selection_;
    std::uint64_t loadGeneration_ = 0;

    std::shared_ptr<const LoadedConflictSession> session_;
    ConflictProjection projection_;
    SidePair<ConflictSideViewState> sides_;
    bool canSave_ = false;
    bool isLoading_ = false;
    std::int64_t selectionVersion_ = 0;
    std::optional<ConflictResolveSummary> lastResolveSummary_;
    bool isSuggestionsPresented_ = false;
    std::map<int, ConflictSuggestion> suggestions_;
};

}  // namespace nemora
