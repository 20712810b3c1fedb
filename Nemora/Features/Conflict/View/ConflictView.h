#pragma once

#include "Core/Domain/Conflict/ConflictResolveSummary.h"
#include "Core/Domain/GitFile.h"

#include <QCoroTask>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QShortcut;
class QSplitter;
class QStackedWidget;

namespace nemora {

class AccentSpinner;
class ConflictCompareView;
class ConflictOutputView;
class ConflictViewModel;
class GlassBackground;
class PaneDivider;
class PrimaryButton;
class ScrollSyncGroup;
class ScrollSyncState;
class SecondaryButton;

// The screen that resolves one conflicted file: ours and theirs side by side
// over the output, scrolling together, under a floating bar that names the
// file and resolves with the model, shows its suggestions, saves and closes.
// All resolving is the view model's; this view loads the current file into
// it and forwards what the user does.
class ConflictView : public QWidget {
    Q_OBJECT

public:
    // The view model outlives the view.
    explicit ConflictView(ConflictViewModel& viewModel, QWidget* parent = nullptr);
    ~ConflictView() override;

    // The file being resolved, as the host's selection has it: a new value
    // drops the load still running and loads it.
    void setCurrentFile(std::optional<GitFile> file);
    const std::optional<GitFile>& currentFile() const { return currentFile_; }
    // What a suggestion page's show action does.
    void showSuggestedConflict(int index);

    bool isLoadRunning() const { return loadRunning_; }

    ScrollSyncState& scrollState() const { return *scrollState_; }
    ScrollSyncGroup& syncGroup() const { return *syncGroup_; }

    // Saves when every hunk is resolved; otherwise nothing.
    void save();
    // Deselects the file; nothing is saved.
    void closeEditor();

signals:
    // The view changed the file itself (closing sets none).
    void currentFileChosen(const std::optional<nemora::GitFile>& file);
    // The host shows the suggestions sheet for `summary`; its show action
    // calls `showSuggestedConflict`. Unheard, nothing is shown.
    void suggestionsRequested(const nemora::ConflictResolveSummary& summary,
                              const std::optional<nemora::GitFile>& file);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPanes();
    void buildPages();
    void buildTopBar();
    void bindKeys();
    void connectControls();
    void observeViewModel();
    QCoro::Task<void> load(std::optional<GitFile> file, std::uint64_t generation);
    void setCurrentConflictIndex(int index);
    void scrollToConflict(int index);
    void visibleHunkChanged(int hunkID);
    void refreshTopBar();
    void refreshBusy();
    void suggestionsPresentedChanged();
    void layoutTopBar();

    ConflictViewModel& viewModel_;
    ScrollSyncState* scrollState_;
    ScrollSyncGroup* syncGroup_;
    std::optional<GitFile> currentFile_;
    std::uint64_t loadGeneration_ = 0;
    bool loadRunning_ = false;

    QStackedWidget* pages_;
    AccentSpinner* spinner_;
    QSplitter* splitter_;
    ConflictCompareView* ours_;
    ConflictCompareView* theirs_;
    PaneDivider* divider_ = nullptr;
    ConflictOutputView* output_;
    GlassBackground* topBar_;
    QWidget* fileRow_ = nullptr;
    PrimaryButton* resolveWithAI_;
    PrimaryButton* suggestions_;
    PrimaryButton* save_;
    SecondaryButton* close_;
};

}  // namespace nemora
