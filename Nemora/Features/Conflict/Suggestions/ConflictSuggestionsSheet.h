#pragma once

#include "Core/Domain/Conflict/ConflictResolveSummary.h"
#include "Core/Domain/Conflict/ConflictSuggestion.h"
#include "Core/Domain/GitFile.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace nemora {

class ConflictSuggestionPage;
class ConflictViewModel;
class PrimaryButton;
class SecondaryButton;

// Reviews the suggestions a language-model run left for the open conflicted
// file, one hunk a page: apply it (applying the last one needed saves the
// file), show its hunk in the editor, or turn pages with Left and Right.
// Every value comes from the editor's model on each change, so an applied
// suggestion reads applied at once. Closing it, or the model no longer
// presenting it, ends it. Window-modal.
class ConflictSuggestionsSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int minimumWidth = 680;
    static constexpr int minimumHeight = 400;
    static constexpr int idealWidth = 760;
    static constexpr int idealHeight = 560;

    // One page: a hunk with a suggestion. `index` is the hunk's position in
    // the document, from 0.
    struct Entry {
        int id = 0;
        int index = 0;
        ConflictSuggestion suggestion;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // `onShow` gets the position of the hunk to show in the editor.
    ConflictSuggestionsSheet(ConflictViewModel& viewModel, ConflictResolveSummary summary,
                             std::optional<GitFile> currentFile, std::function<void(int)> onShow,
                             QWidget* parent = nullptr);
    ~ConflictSuggestionsSheet() override;

    // The hunks of the loaded document that have a suggestion, in order.
    static std::vector<Entry> entriesOf(const ConflictViewModel& viewModel);

    const std::vector<Entry>& entries() const { return entries_; }
    int page() const { return page_; }

    void turnTo(int index);
    void previous() { turnTo(page_ - 1); }
    void next() { turnTo(page_ + 1); }
    void applyCurrent();

    QLabel* subtitle() const { return subtitle_; }
    SecondaryButton* showButton() const { return show_; }
    // The page on view; none without entries.
    ConflictSuggestionPage* currentPage() const;

signals:
    void pageChanged();

private:
    QHBoxLayout* buildHeader();
    void buildFooter();
    void connectButtons();
    void bindKeys();
    void observeViewModel();
    void refresh();
    void rebuildPages();
    void refreshControls();
    // Saves, then closes the sheet if it is still there. The save shows its
    // own failures and never throws.
    QCoro::Task<void> saveThenClose();

    QPointer<ConflictViewModel> viewModel_;
    ConflictResolveSummary summary_;
    std::optional<GitFile> currentFile_;
    std::function<void(int)> onShow_;
    std::vector<Entry> entries_;
    int page_ = 0;
    bool movesForward_ = true;
    bool saving_ = false;

    QLabel* subtitle_;
    SecondaryButton* previous_;
    SecondaryButton* next_;
    SecondaryButton* close_;
    QStackedWidget* pages_;
    std::vector<ConflictSuggestionPage*> pageWidgets_;  // one per entry, in the stack's order
    QWidget* footer_;
    SecondaryButton* show_;
    PrimaryButton* apply_;
};

}  // namespace nemora
