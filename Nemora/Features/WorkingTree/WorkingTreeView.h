#pragma once

#include "Core/Domain/Conflict/ConflictKind.h"
#include "Core/Utilities/Clock.h"
#include "Core/Domain/Conflict/DeleteConflictChoice.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QWidget>

#include <functional>
#include <optional>

class QShortcut;
class QSplitter;

namespace nemora {

class AppSettings;
class CommitSectionView;
class CommitSectionViewModel;
class FileOpening;
class GitFile;
class RepositorySession;
class StagedFilesListView;
class UnstagedFilesListView;
class WorkingTreeSelectionSync;
class WorkingTreeViewModel;

// The working-tree screen: the unstaged and conflicted list, the staged list
// and the commit composer in a vertical splitter over one working-tree model.
// It loads the tree when shown and clears both row selections when hidden,
// moves the keyboard focus across the lists, answers Escape (the selection
// first, then the screen), asks the modify/delete question the model raises,
// and dims and disables all three panes while a batch conflict resolution
// runs. GUI thread; the model and the session must outlive it.
class WorkingTreeView : public QWidget {
    Q_OBJECT

public:
    // Shows the modify/delete question for `file` and calls `answer` once,
    // now or later, with the choice (none: cancelled).
    using DeleteConflictAnswer = std::function<void(std::optional<DeleteConflictChoice>)>;
    using DeleteConflictPrompt =
        std::function<void(QWidget* parent, const GitFile& file, ConflictKind kind, DeleteConflictAnswer answer)>;

    // `composer`, the model's own composer, shows below the lists; none without it.
    WorkingTreeView(WorkingTreeViewModel& viewModel, CommitSectionViewModel* composer, RepositorySession& session,
                    AppSettings& settings, FileOpening& opener, Clock& clock = Clock::steady(),
                    QWidget* parent = nullptr);
    ~WorkingTreeView() override;

    // Without one the question waits, unanswered.
    void setDeleteConflictPrompt(DeleteConflictPrompt prompt);

    // Null without a composer model.
    CommitSectionView* composer() const { return composer_; }

    // What Escape does: empties the selection, else hides the screen.
    void cancel();

    static constexpr double dimmedOpacity = 0.5;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Loads the tree, then counts its lines while this view is still there.
    QCoro::Task<void> loadThenCount();
    bool jumpToStaged();
    bool jumpToUnstaged();
    void afterDiscard();
    void clearSelections();
    void refreshResolvingAll();
    void observeBatchResolve();
    void dim(QWidget* pane, bool dimmed);
    void presentDeleteConflict();
    void answerDeleteConflict(std::optional<DeleteConflictChoice> choice);

    WorkingTreeViewModel& viewModel_;
    RepositorySession& session_;
    UnstagedFilesListView* unstaged_;
    StagedFilesListView* staged_;
    CommitSectionView* composer_ = nullptr;
    QSplitter* splitter_;
    QShortcut* escape_;
    WorkingTreeSelectionSync* sync_;
    DeleteConflictPrompt deleteConflictPrompt_;
    bool isResolvingAll_ = false;
    bool isAsking_ = false;
    QMetaObject::Connection batchPhaseConnection_;
};

}  // namespace nemora
