#pragma once

#include "Features/Conflict/Batch/ConflictBatchRowStatus.h"

#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/Clock.h"
#include <kelvane/Models/WorkingTreeFile.h>

#include <QPointer>
#include <QWidget>

#include <optional>
#include <set>
#include <string>

class QLabel;
class QListView;
class QProgressBar;
class QVBoxLayout;

namespace nemora {

class ConflictBatchFileListDelegate;
class ConflictBatchFileListModel;
class ConflictBatchResolveProgress;
class SecondaryButton;

// The page the diff area shows in the editor's place while a batch of
// conflicted files is resolved by the language model: the round's title, a
// one-line status, a progress bar re-read every half second while the batch
// runs, one row per file with its state and the actions it needs, and the
// buttons that cancel, close or resume. Escape cancels a running batch and
// closes a finished one. The host supplies the working tree's conflicted
// paths and answers the requests the page signals.
class ConflictBatchProgressView : public QWidget {
    Q_OBJECT

public:
    static constexpr int progressMaximum = 1000;
    static constexpr Clock::Duration tickInterval{500};

    ConflictBatchProgressView(ConflictBatchResolveProgress& progress, Clock& clock, QWidget* parent = nullptr);
    ~ConflictBatchProgressView() override;

    // Paths that still have unresolved conflicts in the working tree.
    void setConflictedPaths(std::set<std::string> paths);

    QLabel* title() const { return title_; }
    QLabel* subtitle() const { return subtitle_; }
    QListView* fileList() const { return list_; }
    const ConflictBatchFileListModel& rows() const { return *rows_; }
    SecondaryButton* cancelButton() const { return cancel_; }
    // Where a row's button sits in the list's viewport; empty when the row
    // has no such button.
    QRect buttonRect(int row, ConflictBatchRowStatus::Action action) const;

signals:
    void cancelRequested();
    void closeRequested();
    void resumeRequested();
    // Opens the row's file in the conflict editor.
    void openRequested(const kelvane::WorkingTreeFile& file);
    // Keep or delete the file of a modify/delete conflict.
    void keepRequested(const kelvane::WorkingTreeFile& file);
    void deleteRequested(const kelvane::WorkingTreeFile& file);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildHeader(QVBoxLayout* layout);
    void buildFileList(QVBoxLayout* layout);
    void buildButtons(QVBoxLayout* layout);
    void bindEscape();
    void observeProgress();
    void refreshHeader();
    void refreshFiles();
    void refreshRunning();
    void tick();
    void escape();
    void rowButtonClicked(int row, ConflictBatchRowStatus::Action action);

    QPointer<ConflictBatchResolveProgress> progress_;
    Clock& clock_;
    std::optional<base::CancellationToken> tick_;

    QLabel* icon_;
    QLabel* title_;
    QLabel* subtitle_;
    QProgressBar* bar_;
    QListView* list_;
    ConflictBatchFileListModel* rows_;
    ConflictBatchFileListDelegate* delegate_;
    SecondaryButton* cancel_;
    SecondaryButton* close_;
    SecondaryButton* resume_;
};

}  // namespace nemora
