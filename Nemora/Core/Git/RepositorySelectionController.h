#pragma once

#include "Core/Domain/GitFile.h"
#include "Core/Domain/SearchToken.h"
#include "Core/Utilities/CoalescedValue.h"

#include <kelvane/Models/Commit.h>

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nemora {

class AnalyticsReporting;
class RepositoryContext;
class RepositoryUIState;

// What the repository screen has selected (a commit, a file), the commit ids
// the commit table shows after the search, and the moves other parts make
// after an operation: bring the working tree forward, hide it when clean,
// select a commit or the commit of a named ref. The filtered list follows its
// inputs (the search, the loaded commits, the branch and stash lists),
// recomputed at most once per event-loop turn and published only when it
// differs. GUI thread; the collaborators must outlive it.
class RepositorySelectionController : public QObject {
    Q_OBJECT

public:
    // Computes the filtered list before returning.
    RepositorySelectionController(RepositoryContext& context, RepositoryUIState& uiState,
                                  AnalyticsReporting& analyticsReporter, QObject* parent = nullptr);

    const std::optional<GitFile>& selectedFile() const { return selectedFile_; }
    // An equal file (same row, same change) is stored without notifying.
    void setSelectedFile(std::optional<GitFile> file);

    // The ids of the commit table, in display order.
    const std::vector<std::string>& filteredCommitIDs() const { return filtered_.value(); }

    // The commit manager's selection. Selecting another commit clears the
    // selected file; the current one again changes nothing.
    const std::optional<std::string>& selectedCommitId() const;
    void setSelectedCommitId(const std::optional<std::string>& id);

    const QString& searchQuery() const;
    void setSearchQuery(const QString& query);
    const QList<SearchToken>& searchTokens() const;
    void setSearchTokens(const QList<SearchToken>& tokens);

    // Selects a commit (nil clears the commit selection); a commit replaces
    // the working-tree view, and the inspector is shown.
    void selectCommit(const std::optional<std::string>& id);
    // Selects the commit of the first local branch, remote branch, tag or
    // stash (by its hash) with this name and hands its hash on; nothing
    // happens for an unknown name or before the branch lists are loaded.
    void selectBranch(const std::optional<std::string>& name, const std::function<void(const std::string&)>& completion);
    void showWorkingTreeIfNeeded();
    void hideWorkingTreeIfNeeded();
    // Only when there are no changes and no merge, rebase, cherry-pick or
    // revert is in progress.
    void hideWorkingTreeIfClean();
    // The first unstaged file, else the first staged one.
    void selectFirstWorkingTreeFile();
    // After a continue, skip or abort of a conflict operation.
    void updateAfterOperationProgress();
    void deselectFile();
    void refreshSuggestedTokens();
    // The loaded commit with this id, or null.
    const kelvane::Commit* commitFor(const std::string& id) const;

signals:
    void selectedFileChanged();
    // Every pass over the filtered list, whether or not it changed.
    void filteredCommitIDsComputed();
    void filteredCommitIDsChanged();
    void selectedCommitIdChanged();
    void searchQueryChanged();
    void searchTokensChanged();

private:
    std::vector<std::string> computeFilteredCommitIDs();
    void observeFilterInputs();

    RepositoryContext& context_;
    RepositoryUIState& uiState_;
    AnalyticsReporting& analyticsReporter_;
    std::optional<GitFile> selectedFile_;
    CoalescedValue<std::vector<std::string>> filtered_;
};

}  // namespace nemora
