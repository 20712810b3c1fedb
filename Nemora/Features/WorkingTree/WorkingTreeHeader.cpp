/*
 * Shows the state of the tree and runs stash and discard on the model. The input from outside is
 * turned into content that decides which labels and buttons are visible, while counts and enabled
 * states are read straight from the model's lists. A discard request only raises the model's alert
 * flag; the flag's change signal opens or closes the dialog, and confirming starts the discard and
 * then a reload. The Alt state and the forced-all flag together choose between the unstaged and
 * the all variant.
 */
#include "Features/WorkingTree/WorkingTreeHeader.h"

#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/Localized.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/ColorResource.h"
#include "DesignSystem/Components/LineStatsView.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/ConfirmationDialog.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/HiddenShortcut.h"
#include "DesignSystem/ModifierKeyMonitor.h"
#include "DesignSystem/PlainLabel.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nemora {

namespace {


// Plain text format keeps Qt from reading markup in what is shown.
QLabel* statusLabel(QWidget* parent) {
    auto* label = new PlainLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The palette is copied, changed and set again, since a widget's palette can't be edited in place.
// The colour is resolved against the label's own palette.
void setColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ColorResource::forPalette(color, label->palette()));
    label->setPalette(palette);
}

// The style hint lets Qt choose another fixed-width font when the named family is not installed.
QLabel* pill(QWidget* parent) {
    auto* label = new PlainLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    label->setFont(font);
    const QColor tint = ColorResource::accent();
    label->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 9px; padding: 2px 8px; }")
                             .arg(tint.name()));
    return label;
}

}  // namespace

// The order matters: refreshing the buttons uses discardAllShortcut_, which is null until
// setUpDiscardButton has run, so that comes before the Alt monitors, the model's signals and the
// first refresh.
WorkingTreeHeader::WorkingTreeHeader(WorkingTreeViewModel& viewModel, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      detachedLabel_(statusLabel(this)),
      stateLabel_(statusLabel(this)),
      rebaseRow_(new QWidget(this)),
      rebaseHeadPill_(pill(rebaseRow_)),
      rebaseOntoPill_(pill(rebaseRow_)),
      lineStats_(new LineStatsView({}, this)),
      stashButton_(new SecondaryButton(this)),
      discardButton_(new SecondaryButton(this)),
      discardAllShortcut_(nullptr) {
    detachedLabel_->setText(Localized(QStringLiteral("workingTree.detachedHead")));
    setColor(detachedLabel_, DesignKit::Color::orange());
    buildLayout();
    setUpStashButton();
    setUpDiscardButton();
    followOptionKey();
    observeViewModel();
    // The content is made directly because setInput would drop a first input equal to the default
    // one.
    content_ = WorkingTreeHeaderContent::make(input_);
    refresh();
}

// The state lines and the line counts on the left, the buttons on the right.
void WorkingTreeHeader::buildLayout() {
    // Both pills and their labels sit in one widget, so hiding the row hides them together.
    auto* rebaseLayout = new QHBoxLayout(rebaseRow_);
    rebaseLayout->setContentsMargins(0, 0, 0, 0);
    rebaseLayout->setSpacing(6);
    rebaseLayout->addWidget(new PlainLabel(Localized(QStringLiteral("workingTree.rebase.label")), rebaseRow_));
    rebaseLayout->addWidget(rebaseHeadPill_);
    rebaseLayout->addWidget(new PlainLabel(Localized(QStringLiteral("workingTree.rebase.onto")), rebaseRow_));
    rebaseLayout->addWidget(rebaseOntoPill_);
    rebaseLayout->addStretch(1);

    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    left->addWidget(detachedLabel_);
    left->addWidget(stateLabel_);
    left->addWidget(rebaseRow_);
    left->addWidget(lineStats_, 0, Qt::AlignLeft);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 8, 8);
    layout->addLayout(left);
    layout->addStretch(1);
    layout->addWidget(stashButton_);
    layout->addWidget(discardButton_);
}

void WorkingTreeHeader::setUpStashButton() {
    stashButton_->setObjectName(QStringLiteral("stashButton"));
    stashButton_->setColor(DesignKit::Color::blue());
    stashButton_->setIconName(QStringLiteral("tray.full.fill"));
    // The chord contains Alt, the same key that widens a stash to the staged files.
    stashButton_->setKeyboardShortcut(KeyboardShortcut{Qt::Key_S, Qt::ControlModifier | Qt::AltModifier});
    connect(stashButton_, &QAbstractButton::clicked, this, &WorkingTreeHeader::stash);
}

void WorkingTreeHeader::setUpDiscardButton() {
    discardButton_->setObjectName(QStringLiteral("discardButton"));
    discardButton_->setColor(DesignKit::Color::red());
    discardButton_->setKeyboardShortcut(KeyboardShortcut{Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier});
    discardButton_->setShiftAlternateHint(KeyboardShortcut{Qt::Key_Backspace, Qt::ControlModifier});
    connect(discardButton_, &QAbstractButton::clicked, this, &WorkingTreeHeader::toggleDiscard);
    // A text-editing chord: a focused text field keeps it.
    discardAllShortcut_ = new HiddenShortcut(KeyboardShortcut{Qt::Key_Backspace, Qt::ControlModifier}, discardButton_,
                                             [this] { askToDiscardAll(); });
}

void WorkingTreeHeader::followOptionKey() {
    // Both monitors feed one flag; a repeated report of the same state is dropped in
    // setOptionPressed.
    new ModifierKeyMonitor(stashButton_, Qt::AltModifier, [this](bool pressed) { setOptionPressed(pressed); });
    // Frozen while the confirmation is up.
    new ModifierKeyMonitor(
        discardButton_, Qt::AltModifier, [this](bool pressed) { setOptionPressed(pressed); },
        [this] { return viewModel_.showDestructiveAlert() || dialogScope_.has_value(); });
}

void WorkingTreeHeader::observeViewModel() {
    connect(&viewModel_, &WorkingTreeViewModel::unstagedChanged, this, &WorkingTreeHeader::refreshButtons);
    connect(&viewModel_, &WorkingTreeViewModel::stagedChanged, this, &WorkingTreeHeader::refreshButtons);
    connect(&viewModel_, &WorkingTreeViewModel::showDestructiveAlertChanged, this,
            &WorkingTreeHeader::showDialogIfAsked);
}

// The dialog's callbacks watch this header through a QPointer, so one that comes late does
// nothing.
WorkingTreeHeader::~WorkingTreeHeader() {
    if (dialog_) dialog_->deleteLater();
}

void WorkingTreeHeader::setInput(const WorkingTreeHeaderContent::Input& input) {
    if (input == input_) return;
    input_ = input;
    content_ = WorkingTreeHeaderContent::make(input_);
    refresh();
}

// With no unstaged and two staged files the buttons are off, and holding Alt turns them on because
// there is then something to act on.
bool WorkingTreeHeader::isButtonDisabled() const {
    if (isOptionPressed_) return viewModel_.unstaged().empty() && viewModel_.staged().empty();
    return viewModel_.unstaged().empty();
}

void WorkingTreeHeader::setOptionPressed(bool pressed) {
    if (isOptionPressed_ == pressed) return;
    isOptionPressed_ = pressed;
    refreshButtons();
}

void WorkingTreeHeader::refresh() {
    detachedLabel_->setVisible(content_.showsDetachedHead);
    // The label is hidden only when the line counts take its place. During a rebase both the label
    // and the pill row are visible.
    const bool labelled = content_.line != WorkingTreeHeaderContent::Line::lineStats;
    stateLabel_->setVisible(labelled);
    if (labelled) {
        stateLabel_->setText(Localized(content_.labelKey));
        setColor(stateLabel_, content_.labelIsResolved ? DesignKit::Color::green() : DesignKit::Color::orange());
    }
    rebaseRow_->setVisible(content_.line == WorkingTreeHeaderContent::Line::rebase);
    rebaseHeadPill_->setText(visibleText(content_.rebaseHead));
    rebaseOntoPill_->setText(visibleText(content_.rebaseOntoShort));
    lineStats_->setVisible(content_.line == WorkingTreeHeaderContent::Line::lineStats);
    lineStats_->setStats({static_cast<int>(input_.lineStats.added), static_cast<int>(input_.lineStats.removed)});
    refreshButtons();
}

// With three unstaged and two staged files the titles count 3, or 5 in the all variant. This runs
// after each change to the lists, the Alt state or the content.
void WorkingTreeHeader::refreshButtons() {
    const auto unstaged = static_cast<qint64>(viewModel_.unstaged().size());
    const auto all = unstaged + static_cast<qint64>(viewModel_.staged().size());
    const QString count = Localized(QStringLiteral("workingTree.header.count"), isAllVariant() ? all : unstaged);
    const bool disabled = isButtonDisabled();

    stashButton_->setVisible(content_.showsButtons);
    discardButton_->setVisible(content_.showsButtons);
    stashButton_->setTitle(count);
    stashButton_->setEnabled(!disabled);
    stashButton_->setToolTip(plainToolTip(Localized(QStringLiteral("contextMenu.multi.stash"), unstaged)));
    discardButton_->setTitle(count);
    discardButton_->setIconName(isAllVariant() ? QStringLiteral("exclamationmark.triangle.fill")
                                               : QStringLiteral("trash.fill"));
    discardButton_->setEnabled(!disabled);
    // The shortcut is an object of its own, so it is switched off separately when the buttons are
    // hidden or disabled.
    discardAllShortcut_->setDisabled(disabled || !content_.showsButtons);
}

// Only flips the model's flag, so a second press while the question is open withdraws it. The
// dialog follows from the flag's change signal.
void WorkingTreeHeader::toggleDiscard() {
    discardSource_ = AnalyticsSource::button;
    viewModel_.setShowDestructiveAlert(!viewModel_.showDestructiveAlert());
}

void WorkingTreeHeader::askToDiscardAll() {
    // The method is public, so it repeats the conditions that disable the shortcut.
    if (isButtonDisabled() || !content_.showsButtons) return;
    discardSource_ = AnalyticsSource::keyboardShortcut;
    // Must be set before the alert is raised, because the dialog reads its scope as it opens.
    forceDiscardAll_ = true;
    refreshButtons();
    viewModel_.setShowDestructiveAlert(true);
}

// Works on a copy of the unstaged list, to which the staged files are added while Alt is held. A
// failure of the detached task is shown as an alert.
void WorkingTreeHeader::stash() {
    std::vector<GitFile> files = viewModel_.unstaged();
    if (isOptionPressed_) files.insert(files.end(), viewModel_.staged().begin(), viewModel_.staged().end());
    auto task = viewModel_.stashFiles(std::move(files), AnalyticsSource::button);
    startDetached(this, std::move(task),
                  [reporter = &viewModel_.errorReporter()](std::exception_ptr error) { reporter->showAlert(error); });
}

// Runs on each change of the model's flag, whoever made it. A dialog already open is left as it
// is.
void WorkingTreeHeader::showDialogIfAsked() {
    if (!viewModel_.showDestructiveAlert()) {
        closeDialog();
        return;
    }
    if (dialog_) return;
    // The scope is read once, here: Alt moving afterwards changes neither the
    // wording nor what confirming discards.
    const bool all = isAllVariant();
    // A value here also means that a question is open, which holds the discard button's Alt
    // monitor still.
    dialogScope_ = all;
    // The suffix completes each key, as in confirmDialog.discardWorkingTree.titleAll.
    const QString suffix = all ? QStringLiteral("All") : QStringLiteral("Partial");
    const QString base = QStringLiteral("confirmDialog.discardWorkingTree.");
    QPointer<WorkingTreeHeader> self(this);
    dialog_ = ConfirmationDialog::ask(
        this, base + QStringLiteral("title") + suffix, base + QStringLiteral("message") + suffix,
        base + QStringLiteral("confirm") + suffix,
        [self] {
            if (!self) return;
            // Scope and source are copied out before the flag is lowered, because that leads back
            // to showDialogIfAsked, which may close the dialog through its cancel path.
            const bool discardsAll = self->dialogScope_.value_or(false);
            const AnalyticsSource source = self->discardSource_;
            self->dialogScope_.reset();
            self->viewModel_.setShowDestructiveAlert(false);
            startDetached(self, self->discard(discardsAll, source),
                          [reporter = &self->viewModel_.errorReporter()](std::exception_ptr error) {
                              reporter->showAlert(error);
                          });
        },
        [self] {
            if (!self) return;
            self->dialogScope_.reset();
            // Cancelling also drops the forced-all flag, so a later plain click asks about the
            // unstaged changes only.
            self->resetState();
            self->viewModel_.setShowDestructiveAlert(false);
        });
    dialog_->setObjectName(QStringLiteral("openDialog"));
}

void WorkingTreeHeader::closeDialog() {
    // The QPointer turns null once the dialog is destroyed, so there may be nothing to close.
    if (!dialog_) return;
    // Closing runs the cancel path, which resets the state.
    dialog_->reject();
}

// Clears both causes of the all variant and brings the counts and icon back to the unstaged files.
void WorkingTreeHeader::resetState() {
    isOptionPressed_ = false;
    forceDiscardAll_ = false;
    refreshButtons();
}

// The scope and source come as arguments, so later key presses cannot alter a running discard. If
// the discard throws, the reload and the signal are skipped and the caller's error handler shows
// the alert.
QCoro::Task<void> WorkingTreeHeader::discard(bool all, AnalyticsSource source) {
    // The model reloads even when this header closed meanwhile.
    WorkingTreeViewModel& model = viewModel_;
    // Both guards are made before the first wait, since either object may be destroyed during it.
    // From then on the model is reached through the local reference, not through this header.
    LifetimeGuard header(this);
    LifetimeGuard modelGuard(&model);
    auto running = all ? model.discardAllFiles(source) : model.discardUnstagedChanges(source);
    co_await std::move(running);
    // Without the model there is nothing to reload. If only the header is gone, the reload still
    // runs and just the header's own state is left alone.
    if (!modelGuard) co_return;
    auto reload = model.loadWorkingTree();
    co_await std::move(reload);
    if (!header) co_return;
    discardSource_ = AnalyticsSource::button;
    resetState();
    // Sent last, after the reload, so a listener that checks whether the tree is clean sees the
    // new lists.
    emit discardFinished();
}

}  // namespace nemora
