/*
 * Choosing a file swaps its row in the bar and starts a detached load, which on return goes to the
 * first conflict and tells the view model that loading is over. From then on the view model's
 * signals decide which page shows and which buttons are enabled. The three panes share one scroll
 * state and one sync group: jumps are requested through the state, and the group reports the hunk
 * in view, which sets the output's conflict index. The bar lies over the pages outside their
 * layout, so it is placed by hand and the panes are told how much room it takes.
 */
#include "Features/Conflict/View/ConflictView.h"

#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/AccentSpinner.h"
#include "DesignSystem/Components/FileRow.h"
#include "DesignSystem/Components/PaneDivider.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/GlassBackground.h"
#include "DesignSystem/KeyboardShortcut.h"
#include "DesignSystem/Tables/ScrollSyncGroup.h"
#include "DesignSystem/Tables/ScrollSyncState.h"
#include "Features/Conflict/Editor/ConflictViewModel.h"
#include "Features/Conflict/View/ConflictCompareView.h"
#include "Features/Conflict/View/ConflictOutputView.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace nemora {

namespace {

constexpr int paneMinimumHeight = 300;
constexpr int barPadding = 10;
constexpr int viewBarMargin = 8;

}  // namespace

// Members are built in the order the header declares them, not the order listed here. The scroll
// state and sync group have to be declared before the panes that take references to them, and the
// bar before its buttons.
ConflictView::ConflictView(ConflictViewModel& viewModel, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      scrollState_(new ScrollSyncState(this)),
      syncGroup_(new ScrollSyncGroup(this)),
      pages_(new QStackedWidget(this)),
      spinner_(new AccentSpinner(24)),
      splitter_(new QSplitter(Qt::Vertical)),
      ours_(new ConflictCompareView(ConflictSide::ours, viewModel, *scrollState_, *syncGroup_)),
      theirs_(new ConflictCompareView(ConflictSide::theirs, viewModel, *scrollState_, *syncGroup_)),
      output_(new ConflictOutputView(viewModel, *scrollState_, *syncGroup_)),
      topBar_(new GlassBackground(this)),
      resolveWithAI_(new PrimaryButton(topBar_)),
      suggestions_(new PrimaryButton(topBar_)),
      save_(new PrimaryButton(topBar_)),
      close_(new SecondaryButton(topBar_)) {
    // A click anywhere in the editor gives it the focus, so its keys work.
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    topBar_->setObjectName(QStringLiteral("topBar"));
    spinner_->setObjectName(QStringLiteral("loadingSpinner"));
    resolveWithAI_->setObjectName(QStringLiteral("resolveWithAIButton"));
    suggestions_->setObjectName(QStringLiteral("suggestionsButton"));
    save_->setObjectName(QStringLiteral("saveButton"));
    close_->setObjectName(QStringLiteral("closeButton"));
    ours_->setObjectName(QStringLiteral("oursPane"));
    theirs_->setObjectName(QStringLiteral("theirsPane"));
    output_->setObjectName(QStringLiteral("outputPane"));

    buildPanes();
    buildPages();
    buildTopBar();
    bindKeys();
    connectControls();
    observeViewModel();
    // The signals report only later changes, so the starting state is read once here.
    refreshBusy();
    refreshTopBar();
}

// Ours beside theirs, over the output, in the splitter.
void ConflictView::buildPanes() {
    // Made without a parent; the splitter takes ownership when it is added below. Equal stretch
    // gives both sides the same share of the width, while the divider keeps its own.
    auto* sides = new QWidget;
    auto* sidesLayout = new QHBoxLayout(sides);
    sidesLayout->setContentsMargins(0, 0, 0, 0);
    sidesLayout->setSpacing(0);
    divider_ = new PaneDivider(sides);
    divider_->setObjectName(QStringLiteral("sidesDivider"));
    sidesLayout->addWidget(ours_, 1);
    sidesLayout->addWidget(divider_);
    sidesLayout->addWidget(theirs_, 1);
    sides->setMinimumHeight(paneMinimumHeight);
    output_->setMinimumHeight(paneMinimumHeight);
    splitter_->addWidget(sides);
    splitter_->addWidget(output_);
    // Dragging the handle stops at each half's minimum height instead of hiding it.
    splitter_->setChildrenCollapsible(false);
}

// The spinner while loading, else the panes.
void ConflictView::buildPages() {
    auto* spinnerPage = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    // The order matters: refreshBusy picks page 0 for the spinner and page 1 for the panes.
    pages_->addWidget(spinnerPage);
    pages_->addWidget(splitter_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
}

void ConflictView::buildTopBar() {
    topBar_->setWindowTint();
    auto* barLayout = new QHBoxLayout(topBar_);
    barLayout->setContentsMargins(barPadding, barPadding, barPadding, barPadding);
    // The stretch pushes the buttons to the right. setCurrentFile later inserts the file's row at
    // index 0, to the left of it.
    barLayout->addStretch(1);
    resolveWithAI_->setTitle(Localized(QStringLiteral("conflict.autoResolve.title")));
    resolveWithAI_->setIconName(QStringLiteral("sparkles.2"));
    resolveWithAI_->setColor(DesignKit::Color::purple());
    // Its title holds the number of suggestions, so refreshTopBar sets it.
    suggestions_->setIconName(QStringLiteral("lightbulb"));
    suggestions_->setColor(DesignKit::Color::blue());
    save_->setTitle(Localized(QStringLiteral("conflict.view.save")));
    save_->setIconName(QStringLiteral("checkmark"));
    save_->setColor(DesignKit::Color::green());
    // The keys belong to the editor (below), not to the window: the diff
    // view's Ctrl+S is never on screen at the same time.
    save_->setShortcutHint(KeyboardShortcut{Qt::Key_S, Qt::ControlModifier});
    close_->setIconName(QStringLiteral("xmark"));
    close_->setColor(Qt::transparent);
    close_->setShortcutHint(KeyboardShortcut{Qt::Key_Escape, Qt::NoModifier});
    for (QWidget* button : std::initializer_list<QWidget*>{resolveWithAI_, suggestions_, save_, close_}) {
        barLayout->addWidget(button);
    }
    topBar_->raise();
}

void ConflictView::bindKeys() {
    auto* saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    // The key works only while the focus is in this view or a widget inside it, which is why a
    // click gives the view the focus.
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, &ConflictView::save);
    auto* closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    closeKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(closeKey, &QShortcut::activated, this, &ConflictView::closeEditor);
}

void ConflictView::connectControls() {
    // The file is read at the click, so the connection stays right when another file is chosen.
    connect(resolveWithAI_, &QAbstractButton::clicked, this, [this] { viewModel_.resolveWithAI(currentFile_); });
    connect(suggestions_, &QAbstractButton::clicked, this, [this] { viewModel_.setIsSuggestionsPresented(true); });
    connect(save_, &QAbstractButton::clicked, this, &ConflictView::save);
    connect(close_, &QAbstractButton::clicked, this, &ConflictView::closeEditor);

    connect(output_, &ConflictOutputView::navigated, this, [this](int index) {
        setCurrentConflictIndex(index);
        scrollToConflict(index);
    });
    connect(syncGroup_, &ScrollSyncGroup::visibleHunkChanged, this, &ConflictView::visibleHunkChanged);
}

void ConflictView::observeViewModel() {
    connect(&viewModel_, &ConflictViewModel::isLoadingChanged, this, &ConflictView::refreshBusy);
    connect(&viewModel_, &ConflictViewModel::sessionChanged, this, &ConflictView::refreshTopBar);
    connect(&viewModel_, &ConflictViewModel::canSaveChanged, this, &ConflictView::refreshTopBar);
    connect(&viewModel_, &ConflictViewModel::suggestionsChanged, this, &ConflictView::refreshTopBar);
    connect(&viewModel_, &ConflictViewModel::isSuggestionsPresentedChanged, this,
            &ConflictView::suggestionsPresentedChanged);
}

ConflictView::~ConflictView() = default;

void ConflictView::setCurrentFile(std::optional<GitFile> file) {
    // The generation is still 0 before the first call, so that call goes through even with no
    // file, which equals the initial value. Later calls with the same file do nothing.
    if (file == currentFile_ && loadGeneration_ > 0) return;
    currentFile_ = std::move(file);
    if (fileRow_) {
        delete fileRow_;
        fileRow_ = nullptr;
    }
    if (currentFile_) {
        fileRow_ = new FileRow(*currentFile_, topBar_);
        static_cast<QHBoxLayout*>(topBar_->layout())->insertWidget(0, fileRow_);
    }
    refreshTopBar();
    // A newer file drops what the running load would still do.
    const std::uint64_t generation = ++loadGeneration_;
    loadRunning_ = true;
    // Having no file is loaded like any other value, so closing the editor also passes through the
    // view model.
    startDetached(load(currentFile_, generation), logUnexpectedFailure);
}

// The file is taken by value because the coroutine outlasts the call that started it; a reference
// to currentFile_ would change or dangle during the wait.
QCoro::Task<void> ConflictView::load(std::optional<GitFile> file, std::uint64_t generation) {
    LifetimeGuard guard(this);
    auto loading = viewModel_.loadFile(std::move(file));
    co_await std::move(loading);
    // The guard is tested first, since loadGeneration_ belongs to a view that may be gone by now.
    // If B is chosen while A loads, A returns with generation 1 against 2 and stops, and
    // loadRunning_ stays true for B.
    if (!guard || generation != loadGeneration_) co_return;
    setCurrentConflictIndex(0);
    // Recorded before the panes show rows; each table carries it out once it has them.
    scrollToConflict(0);
    viewModel_.finishLoading();
    loadRunning_ = false;
}

void ConflictView::setCurrentConflictIndex(int index) {
    output_->setCurrentConflictIndex(index);
}

void ConflictView::scrollToConflict(int index) {
    const auto& hunks = viewModel_.hunks();
    // A file without hunks makes even index 0 out of range, so no jump is requested.
    if (index < 0 || index >= static_cast<int>(hunks.size())) return;
    scrollState_->requestJump(hunks[static_cast<std::size_t>(index)].id);
}

// Scrolling sets the index but requests no jump, which would pull the panes away from where the
// user is scrolling. An ID not among the hunks leaves the index as it is.
void ConflictView::visibleHunkChanged(int hunkID) {
    const auto& hunks = viewModel_.hunks();
    for (std::size_t i = 0; i < hunks.size(); ++i) {
        if (hunks[i].id == hunkID) {
            setCurrentConflictIndex(static_cast<int>(i));
            return;
        }
    }
}

void ConflictView::showSuggestedConflict(int index) {
    viewModel_.setIsSuggestionsPresented(false);
    setCurrentConflictIndex(index);
    scrollToConflict(index);
}

void ConflictView::suggestionsPresentedChanged() {
    // The signal also fires when the flag is cleared, and only setting it asks for the sheet.
    if (!viewModel_.isSuggestionsPresented()) return;
    const auto& summary = viewModel_.lastResolveSummary();
    // Without a summary the sheet has nothing to show.
    if (!summary) return;
    emit suggestionsRequested(*summary, currentFile_);
}

void ConflictView::save() {
    // The shortcut gets here even when the button is disabled, so the check is repeated.
    if (!viewModel_.canSave()) return;
    // Not tied to the view: closing the editor does not stop a save.
    startDetached(viewModel_.saveResolution(currentFile_), logUnexpectedFailure);
}

void ConflictView::closeEditor() {
    setCurrentFile(std::nullopt);
    // Sent after the file is cleared. A host that answers by setting no file again meets the
    // equality check in setCurrentFile, so no second load starts.
    emit currentFileChosen(currentFile_);
}

void ConflictView::refreshBusy() {
    pages_->setCurrentIndex(viewModel_.isBusy() ? 0 : 1);
    // Keeps the bar above the pages, which are its sibling and fill the whole view.
    topBar_->raise();
}

void ConflictView::refreshTopBar() {
    topBar_->setVisible(currentFile_.has_value());
    resolveWithAI_->setEnabled(!viewModel_.hunks().empty());
    // The %lld in the title expects a 64-bit integer, hence the cast from the container's size
    // type.
    const auto count = static_cast<qint64>(viewModel_.suggestions().size());
    suggestions_->setVisible(count > 0);
    suggestions_->setTitle(Localized(QStringLiteral("conflict.suggestions.show %lld"), count));
    save_->setEnabled(viewModel_.canSave());
    // Comes last because the title and visibility set above can change the bar's size hint.
    layoutTopBar();
}

void ConflictView::layoutTopBar() {
    int height = 0;
    if (currentFile_) {
        const int barHeight = topBar_->sizeHint().height();
        // In a view 800 wide with a bar 44 high, the bar sits at 8, 8 with width 784, and the
        // panes get an inset of 60. A view narrower than both margins gives width 0 instead of a
        // negative one. Without a file the inset is 0.
        topBar_->setGeometry(viewBarMargin, viewBarMargin, std::max(width() - 2 * viewBarMargin, 0), barHeight);
        height = barHeight + 2 * viewBarMargin;
    }
    ours_->setTopInset(height);
    theirs_->setTopInset(height);
    if (divider_) divider_->setTopInset(height);
}

void ConflictView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the bar, so each resize has to place it again.
    layoutTopBar();
}

}  // namespace nemora
