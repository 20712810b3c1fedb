#pragma once

#include "Core/Domain/GitFile.h"
#include "Core/Utilities/SupersedingToken.h"
#include "Features/Diff/DiffOverlayScreens.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedWidget;

namespace nemora {

class AppSettings;
class ConflictBatchResolveProgress;
class ConflictViewModel;
class DiffView;
class DiffViewModel;
class FileOpening;
class RepositorySession;

// The detail pane of the selected file, laid by its host over the commit
// list while shouldShow() holds. It shows the batch-resolution progress while
// that is presented, else the conflict editor for a conflicted file, else the
// diff view. While shown it drives the diff model: a load on every selection
// change and a refresh on every working-tree change, each in its own slot, so
// a refresh never cancels a pending selection load while a new selection
// cancels both; hiding cancels what is pending. It also reports the pane
// opening and closing and each selected file.
class DiffOverlay : public QWidget {
    Q_OBJECT

public:
    enum class Screen { none, batchProgress, conflict, diff };

    // Everything passed outlives the overlay.
    DiffOverlay(RepositorySession& session, DiffViewModel& diffViewModel, ConflictViewModel& conflictViewModel,
                AppSettings& settings, FileOpening* opener,
                DiffOverlayScreens screens, QWidget* parent = nullptr);
    ~DiffOverlay() override;

    // Whether the host should show the overlay: a file is selected or a batch
    // resolution is presented.
    static bool shouldShow(const RepositorySession& session);

    Screen screen() const { return screen_; }

signals:
    // shouldShow() may have changed.
    void shouldShowChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void appear();
    void disappear();
    void selectionChanged();
    void updateScreen();
    void watchBatch();
    void trackSelectionChange(const std::optional<GitFile>& old, const std::optional<GitFile>& current);
    void scheduleLoad(std::optional<GitFile> file);
    void scheduleRefresh();
    void schedule(base::CancellationToken token, std::function<QCoro::Task<void>()> work);
    ConflictBatchProgressArguments makeBatchArguments(ConflictBatchResolveProgress* progress);

    RepositorySession& session_;
    DiffViewModel& diffViewModel_;
    ConflictViewModel& conflictViewModel_;
    AppSettings& settings_;
    DiffOverlayScreens screens_;

    QStackedWidget* stack_ = nullptr;
    QWidget* emptyScreen_ = nullptr;
    DiffView* diffView_ = nullptr;
    QWidget* conflictScreen_ = nullptr;
    QWidget* batchScreen_ = nullptr;
    QPointer<ConflictBatchResolveProgress> batchProgress_;
    ConflictBatchProgressArguments batchArguments_;
    Screen screen_ = Screen::none;

    bool active_ = false;
    std::optional<GitFile> lastSelection_;
    SupersedingToken appearance_;
    SupersedingToken loads_;
    SupersedingToken refreshes_;
};

}  // namespace nemora
