/*
 * Shows the suggestions of a conflicted file as a stack of pages and applies them through the view
 * model. Signals from the model lead to refresh, which collects the entries anew, rebuilds the
 * pages if they differ and then updates the buttons and page states. Entries, page widgets and
 * stack pages share one order, so page_ indexes all three. Applying either saves and closes, moves
 * to another open suggestion, or closes when none is left. The model is held weakly and checked
 * before use, as it may go away before the sheet does.
 */
#include "Features/Conflict/Suggestions/ConflictSuggestionsSheet.h"

#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/PlainLabel.h"
#include "Features/Conflict/Editor/ConflictViewModel.h"
#include "Features/Conflict/Suggestions/ConflictSuggestionPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace nemora {

namespace {


SecondaryButton* iconButton(QWidget* parent, const QString& icon, Qt::Key key) {
    auto* button = new SecondaryButton(parent);
    button->setIconName(icon);
    // bindKeys creates the shortcuts for these buttons, so the key given here has to match the one
    // there.
    button->setShortcutHint(KeyboardShortcut{key, Qt::NoModifier});
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

std::vector<ConflictSuggestionsSheet::Entry> ConflictSuggestionsSheet::entriesOf(const ConflictViewModel& viewModel) {
    std::vector<Entry> entries;
    const auto count = viewModel.hunks().size();
    for (std::size_t i = 0; i < count; ++i) {
        // Hunks without a suggestion are skipped, so page numbers and hunk positions can differ:
        // suggestions on hunks 0 and 2 of three give pages 0 and 1 with indexes 0 and 2.
        if (auto found = viewModel.suggestion(i)) {
            entries.push_back(Entry{found->first, static_cast<int>(i), std::move(found->second)});
        }
    }
    return entries;
}

ConflictSuggestionsSheet::ConflictSuggestionsSheet(ConflictViewModel& viewModel, ConflictResolveSummary summary,
                                                   std::optional<GitFile> currentFile,
                                                   std::function<void(int)> onShow, QWidget* parent)
    : QDialog(parent),
      viewModel_(&viewModel),
      summary_(std::move(summary)),
      currentFile_(std::move(currentFile)),
      onShow_(std::move(onShow)) {
    setWindowModality(Qt::WindowModal);
    setMinimumSize(minimumWidth, minimumHeight);
    resize(idealWidth, idealHeight);
    setWindowTitle(Localized(QStringLiteral("conflict.autoResolve.summary.title")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addLayout(buildHeader());
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("suggestionPages"));
    layout->addWidget(pages_, 1);
    buildFooter();
    layout->addWidget(footer_);

    // Header, stack and footer must exist by now: the connections take the button pointers, and
    // refresh writes to the widgets.
    connectButtons();
    bindKeys();
    observeViewModel();
    refresh();
}

QHBoxLayout* ConflictSuggestionsSheet::buildHeader() {
    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 24, 24, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto* title = new PlainLabel(Localized(QStringLiteral("conflict.autoResolve.summary.title")), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* icon = new PlainLabel(this);
    // Measured on the enlarged title font, so the icon is as tall as the heading beside it.
    const int iconSide = QFontMetrics(titleFont).height();
    icon->setPixmap(SystemSymbol::pixmap(QStringLiteral("sparkles.2"), iconSide, palette().color(QPalette::Text),
                                         devicePixelRatioF()));
    heading->addWidget(icon);
    heading->addWidget(title);
    heading->addStretch(1);
    texts->addLayout(heading);
    // These counts come from the summary passed in and are written once; refresh leaves them
    // alone.
    subtitle_ = new PlainLabel(Localized(QStringLiteral("conflict.autoResolve.summary.partial"), summary_.appliedCount,
                                     summary_.hunkCount, summary_.manualCount),
                           this);
    subtitle_->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(subtitle_);
    header->addLayout(texts, 1);
    auto* arrows = new QHBoxLayout;
    arrows->setSpacing(4);
    previous_ = iconButton(this, QStringLiteral("chevron.left"), Qt::Key_Left);
    next_ = iconButton(this, QStringLiteral("chevron.right"), Qt::Key_Right);
    previous_->setObjectName(QStringLiteral("previousButton"));
    next_->setObjectName(QStringLiteral("nextButton"));
    arrows->addWidget(previous_);
    arrows->addWidget(next_);
    header->addLayout(arrows);
    header->setAlignment(arrows, Qt::AlignTop);
    close_ = iconButton(this, QStringLiteral("xmark"), Qt::Key_Escape);
    close_->setColor(Qt::transparent);
    header->addWidget(close_, 0, Qt::AlignTop);
    return header;
}

void ConflictSuggestionsSheet::buildFooter() {
    footer_ = new QWidget(this);
    auto* footer = new QHBoxLayout(footer_);
    footer->setContentsMargins(24, 0, 24, 24);
    footer->addStretch(1);
    show_ = new SecondaryButton(footer_);
    show_->setTitle(Localized(QStringLiteral("conflict.suggestion.show")));
    show_->setIconName(QStringLiteral("doc.text.magnifyingglass"));
    show_->setColor(Qt::transparent);
    show_->setFocusPolicy(Qt::NoFocus);
    apply_ = new PrimaryButton(footer_);
    apply_->setObjectName(QStringLiteral("applyButton"));
    apply_->setColor(DesignKit::Color::green());
    apply_->setShortcutHint(KeyboardShortcut{Qt::Key_Return, Qt::NoModifier});
    apply_->setFocusPolicy(Qt::NoFocus);
    footer->addWidget(show_);
    footer->addWidget(apply_);
}

void ConflictSuggestionsSheet::connectButtons() {
    connect(previous_, &QAbstractButton::clicked, this, &ConflictSuggestionsSheet::previous);
    connect(next_, &QAbstractButton::clicked, this, &ConflictSuggestionsSheet::next);
    connect(close_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(show_, &QAbstractButton::clicked, this, [this] {
        // Passes the hunk's position in the document, not the page number.
        if (page_ >= 0 && page_ < static_cast<int>(entries_.size()) && onShow_) onShow_(entries_[page_].index);
    });
    connect(apply_, &QAbstractButton::clicked, this, &ConflictSuggestionsSheet::applyCurrent);
}

void ConflictSuggestionsSheet::bindKeys() {
    // The keys act through their buttons, so a disabled button ignores its key.
    const std::pair<Qt::Key, QAbstractButton*> keys[] = {
        {Qt::Key_Left, previous_}, {Qt::Key_Right, next_}, {Qt::Key_Return, apply_}, {Qt::Key_Escape, close_}};
    for (const auto& [key, button] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, button, [button] {
            // The footer is hidden when there is no page, so the visibility check makes Return do
            // nothing then.
            if (button->isEnabled() && button->isVisible()) button->click();
        });
    }
}

void ConflictSuggestionsSheet::observeViewModel() {
    // Several of these may fire for a single change. That costs little, because refresh rebuilds
    // pages just when the entries differ.
    for (const auto signal : {&ConflictViewModel::suggestionsChanged, &ConflictViewModel::sessionChanged,
                              &ConflictViewModel::projectionChanged, &ConflictViewModel::selectionVersionChanged}) {
        connect(viewModel_.data(), signal, this, &ConflictSuggestionsSheet::refresh);
    }
    connect(viewModel_.data(), &ConflictViewModel::isSuggestionsPresentedChanged, this, [this] {
        // Closing the sheet clears the presented flag, which can bring the signal back here. By
        // then the dialog is hidden, so the visibility check stops a second reject.
        if (viewModel_ && !viewModel_->isSuggestionsPresented() && isVisible()) reject();
    });
    // When the model is destroyed, the weak pointer is already null as this signal arrives, so the
    // handler for finished below skips its call.
    connect(viewModel_.data(), &QObject::destroyed, this, &QDialog::reject);
    // Dismissing the sheet is what ends its presentation.
    connect(this, &QDialog::finished, this, [this] {
        if (viewModel_) viewModel_->setIsSuggestionsPresented(false);
    });
}

ConflictSuggestionsSheet::~ConflictSuggestionsSheet() = default;

ConflictSuggestionPage* ConflictSuggestionsSheet::currentPage() const {
    // Without entries page_ is 0 and the vector is empty, so this returns null.
    if (page_ < 0 || page_ >= static_cast<int>(pageWidgets_.size())) return nullptr;
    return pageWidgets_[static_cast<std::size_t>(page_)];
}

void ConflictSuggestionsSheet::turnTo(int index) {
    // Pages do not wrap: previous() on page 0 asks for -1 and is ignored here, as is next() on the
    // last page.
    if (index < 0 || index >= static_cast<int>(entries_.size())) return;
    movesForward_ = page_ < index;
    page_ = index;
    refreshControls();
    // Sent after page_ and the controls are up to date, so listeners can read the new page. It is
    // also sent when the index equals the current page.
    emit pageChanged();
}

QCoro::Task<void> ConflictSuggestionsSheet::saveThenClose() {
    // The sheet can be destroyed while the save is awaited, so no member may be touched after the
    // await unless the guard still holds.
    LifetimeGuard guard(this);
    if (viewModel_) {
        auto saving = viewModel_->saveResolution(currentFile_);
        co_await std::move(saving);
    }
    if (guard) accept();
}

void ConflictSuggestionsSheet::applyCurrent() {
    // Return and the button both end up here, and a save may be under way, so the conditions are
    // checked again instead of relying on the button's enabled state.
    if (!viewModel_ || saving_ || page_ < 0 || page_ >= static_cast<int>(entries_.size())) return;
    // Copied, because applying and refreshing can replace entries_.
    const int id = entries_[page_].id;
    if (!viewModel_->canApplySuggestion(id) || viewModel_->isSuggestionApplied(id)) return;
    viewModel_->applySuggestion(id);
    // Brings entries_ and page_ in line with the model before they are used below, whether or not
    // a signal has already done so.
    refresh();

    if (viewModel_->canSave()) {
        // Set before refreshControls, which then disables the button, and checked on entry, so a
        // second Return cannot start another save.
        saving_ = true;
        apply_->setLoading(true);
        refreshControls();
        startDetached(this, saveThenClose(), logUnexpectedFailure);
        return;
    }
    std::vector<int> open;
    for (int position = 0; position < static_cast<int>(entries_.size()); ++position) {
        // Collects the pages not yet applied, leaving out the current one.
        if (position != page_ && !viewModel_->isSuggestionApplied(entries_[position].id)) open.push_back(position);
    }
    // The model could not be saved just above, yet no suggestion is left to apply, so the sheet
    // closes without saving.
    if (open.empty()) {
        accept();
        return;
    }
    // Takes the next open page after this one, or wraps to the first open one. With pages 0 and 3
    // open, page 1 leads to 3, and page 4 leads to 0.
    const auto after = std::find_if(open.begin(), open.end(), [this](int position) { return position > page_; });
    turnTo(after != open.end() ? *after : open.front());
}

void ConflictSuggestionsSheet::refresh() {
    if (!viewModel_) return;
    auto entries = entriesOf(*viewModel_);
    // Rebuilding creates new widgets and so loses scroll positions and text selections. It is
    // therefore skipped when the entries are equal; applied states are brought up to date by
    // refreshControls either way.
    if (entries != entries_) {
        entries_ = std::move(entries);
        rebuildPages();
    }
    refreshControls();
}

void ConflictSuggestionsSheet::rebuildPages() {
    // Cleared first, as these pointers refer into the pages about to be deleted.
    pageWidgets_.clear();
    while (pages_->count() > 0) {
        QWidget* old = pages_->widget(0);
        // Removing a widget from the stack does not delete it, hence deleteLater, which waits
        // until control is back in the event loop.
        pages_->removeWidget(old);
        old->deleteLater();
    }
    for (const auto& entry : entries_) {
        auto* scroll = new QScrollArea(pages_);
        // The content takes the width of the viewport, so long explanations wrap; sideways
        // scrolling is off.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        auto* inset = new QWidget(scroll);
        auto* insetLayout = new QVBoxLayout(inset);
        insetLayout->setContentsMargins(24, 0, 24, 0);
        auto* page = new ConflictSuggestionPage(entry.index, entry.suggestion, inset);
        insetLayout->addWidget(page);
        insetLayout->addStretch(1);  // the card keeps its own height at the top
        scroll->setWidget(inset);
        pages_->addWidget(scroll);
        pageWidgets_.push_back(page);
    }
    // Keeps page_ within the new entries: page 3 with two entries left becomes 1, and with none it
    // becomes 0.
    if (page_ >= static_cast<int>(entries_.size())) page_ = std::max(0, static_cast<int>(entries_.size()) - 1);
}

void ConflictSuggestionsSheet::refreshControls() {
    const int count = static_cast<int>(entries_.size());
    previous_->setEnabled(page_ > 0 && count > 0);
    // With no entries this compares 0 with -1, so the button is disabled without a separate check.
    next_->setEnabled(page_ < count - 1);
    const bool hasPage = page_ >= 0 && page_ < count;
    pages_->setVisible(hasPage);
    footer_->setVisible(hasPage);
    // From here on page_ is a valid index and the model exists.
    if (!hasPage || !viewModel_) return;
    pages_->setCurrentIndex(page_);
    const int id = entries_[page_].id;
    // The hidden pages are updated too, because applying one suggestion can change whether another
    // still fits the document.
    for (int position = 0; position < count; ++position) {
        const int entryID = entries_[position].id;
        pageWidgets_[static_cast<std::size_t>(position)]->setState(viewModel_->isSuggestionApplied(entryID),
                                                                     viewModel_->canApplySuggestion(entryID));
    }
    const bool applied = viewModel_->isSuggestionApplied(id);
    apply_->setTitle(Localized(applied ? QStringLiteral("conflict.suggestion.applied")
                                       : QStringLiteral("conflict.suggestion.apply")));
    apply_->setEnabled(!saving_ && !applied && viewModel_->canApplySuggestion(id));
}

}  // namespace nemora
