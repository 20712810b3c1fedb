/*
 * Lays out the batch page and keeps it in step with a progress object that it watches but does not
 * own. The constructor builds the widgets, connects to the progress's signals and then runs the
 * three refresh methods once, so the page is right even if no signal follows. From then on a
 * change of files, round or phase leads to the refresh methods it affects, and a self-renewing
 * timer moves the bar while the batch runs. What the user does leaves as signals; nothing here
 * changes the progress, so rows and buttons change only when the progress or the conflicted paths
 * do.
 */
#include "Features/Conflict/Batch/ConflictBatchProgressView.h"

#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/PlainLabel.h"
#include "Features/Conflict/Batch/ConflictBatchFileListDelegate.h"
#include "Features/Conflict/Batch/ConflictBatchFileListModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nemora {

namespace {

using Phase = ConflictBatchResolveProgress::Phase;
using Finish = ConflictBatchResolveProgress::Finish;

// Sizes in device-independent pixels. The bar has exactly this width, while the list may be
// smaller than its two limits.
constexpr int barWidth = 320;
constexpr int listMaximumWidth = 560;
constexpr int listMaximumHeight = 360;


// The kind decides first, and the finish is read only once the kind is finished. While resolving,
// the text gets the settled and total counts, so 2 settled files out of 5 pass 2 and 5. A finish
// without a case of its own leaves the subtitle empty.
QString subtitleText(const ConflictBatchResolveProgress& progress) {
    const Phase phase = progress.phase();
    switch (phase.kind) {
    case Phase::Case::resolving:
        return Localized(QStringLiteral("conflict.batch.progress"), progress.settledCount(),
                         static_cast<qint64>(progress.files().size()));
    case Phase::Case::continuing: return Localized(QStringLiteral("conflict.batch.continuing"));
    case Phase::Case::finished: break;
    }
    switch (phase.finish) {
    case Finish::needsAttention: return Localized(QStringLiteral("conflict.batch.needsAttention"));
    case Finish::cancelled: return Localized(QStringLiteral("conflict.batch.cancelled"));
    case Finish::failed: return Localized(QStringLiteral("conflict.batch.failed"));
    }
    return {};
}

// The buttons refuse the focus so that a click leaves the keyboard where it was. A focused button
// that refreshRunning hides would hand the focus on, possibly out of the page, and Escape would
// stop working.
SecondaryButton* makeButton(QWidget* parent, const QString& titleKey, const QString& icon, const QColor& color) {
    auto* button = new SecondaryButton(parent);
    button->setTitle(Localized(titleKey));
    button->setIconName(icon);
    button->setColor(color);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

// The builders set the widget pointers that the refresh methods use unchecked, so they must run
// first. The clock is held by reference and must outlive the page; the progress is held weakly and
// may go before it.
ConflictBatchProgressView::ConflictBatchProgressView(ConflictBatchResolveProgress& progress, Clock& clock,
                                                     QWidget* parent)
    : QWidget(parent), progress_(&progress), clock_(clock) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    buildHeader(layout);
    buildFileList(layout);
    buildButtons(layout);
    bindEscape();
    observeProgress();
    refreshFiles();
    refreshHeader();
    refreshRunning();
}

// The title with its icon, the subtitle and the progress bar.
void ConflictBatchProgressView::buildHeader(QVBoxLayout* layout) {
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    icon_ = new PlainLabel(this);
    title_ = new PlainLabel(this);
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    // The icon is as tall as a line of the enlarged title, so both must be derived from the same
    // font. A 12-point base font gives an 18-point title.
    const int iconSide = QFontMetrics(titleFont).height();
    icon_->setPixmap(SystemSymbol::pixmap(QStringLiteral("sparkles.2"), iconSide, palette().color(QPalette::Text),
                                          devicePixelRatioF()));
    heading->addWidget(icon_);
    heading->addWidget(title_);
    heading->addStretch(1);
    layout->addLayout(heading);

    subtitle_ = new PlainLabel(this);
    subtitle_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(subtitle_);

    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progressBar"));
    // The bar counts in thousandths, so an estimated fraction of 0.256 shows as 256.
    bar_->setRange(0, progressMaximum);
    bar_->setTextVisible(false);
    bar_->setFixedWidth(barWidth);
    layout->addWidget(bar_);
}

void ConflictBatchProgressView::buildFileList(QVBoxLayout* layout) {
    // A view does not take ownership of its model or delegate, so the page is made the parent of
    // both and deletes them.
    rows_ = new ConflictBatchFileListModel(this);
    delegate_ = new ConflictBatchFileListDelegate(clock_, this);
    list_ = new QListView(this);
    list_->setModel(rows_);
    list_->setItemDelegate(delegate_);
    list_->setSpacing(2);  // 4 between rows
    // The view may measure one row and use it for the rest. refreshFiles makes the same assumption
    // when it multiplies the height of row 0, so rows of differing heights would break both.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    list_->viewport()->setAutoFillBackground(false);
    list_->setMaximumWidth(listMaximumWidth);
    // The width may grow up to the maximum, but the height is left to refreshFiles, which sets it
    // from the number of rows.
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(list_);
    connect(delegate_, &ConflictBatchFileListDelegate::buttonClicked, this,
            &ConflictBatchProgressView::rowButtonClicked);
}

// Cancel and close are never shown together: refreshRunning picks one by whether the batch runs,
// and shows resume beside close only when the progress offers to continue.
void ConflictBatchProgressView::buildButtons(QVBoxLayout* layout) {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    cancel_ = makeButton(this, QStringLiteral("global.cancel"), QStringLiteral("xmark"), DesignKit::Color::red());
    close_ = makeButton(this, QStringLiteral("conflict.batch.close"), QStringLiteral("xmark"), Qt::transparent);
    resume_ = makeButton(this, QStringLiteral("conflict.batch.resume"), QStringLiteral("play.fill"), DesignKit::Color::green());
    close_->setObjectName(QStringLiteral("closeButton"));
    resume_->setObjectName(QStringLiteral("resumeButton"));
    // One Escape for the page: it cancels while running and closes after.
    cancel_->setShortcutHint(KeyboardShortcut{Qt::Key_Escape, Qt::NoModifier});
    close_->setShortcutHint(KeyboardShortcut{Qt::Key_Escape, Qt::NoModifier});
    buttons->addWidget(cancel_);
    buttons->addWidget(close_);
    buttons->addWidget(resume_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Takes up the spare height, so that a short list leaves the page's content at the top.
    layout->addStretch(1);
    connect(cancel_, &QAbstractButton::clicked, this, &ConflictBatchProgressView::cancelRequested);
    connect(close_, &QAbstractButton::clicked, this, &ConflictBatchProgressView::closeRequested);
    connect(resume_, &QAbstractButton::clicked, this, &ConflictBatchProgressView::resumeRequested);
}

void ConflictBatchProgressView::bindEscape() {
    // The page stands in for the editor: it takes the keyboard so Escape
    // reaches it without clashing with the window's other Escape keys.
    setFocusPolicy(Qt::StrongFocus);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The key fires only while the focus is on the page or inside it, which is why showEvent
    // fetches the focus.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ConflictBatchProgressView::escape);
}

// A file change also refreshes the header, because the subtitle counts settled files. A phase
// change can start or stop the batch, so it refreshes the controls too. With the page as context
// object, the connections end with it and no lambda runs on a destroyed page.
void ConflictBatchProgressView::observeProgress() {
    connect(progress_.data(), &ConflictBatchResolveProgress::filesChanged, this, [this] {
        refreshFiles();
        refreshHeader();
    });
    connect(progress_.data(), &ConflictBatchResolveProgress::roundChanged, this,
            &ConflictBatchProgressView::refreshHeader);
    connect(progress_.data(), &ConflictBatchResolveProgress::phaseChanged, this, [this] {
        refreshHeader();
        refreshRunning();
    });
    connect(progress_.data(), &ConflictBatchResolveProgress::isPresentedChanged, this,
            &ConflictBatchProgressView::refreshRunning);
}

void ConflictBatchProgressView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Leaves the focus alone when a widget within the page already has it, and otherwise takes it,
    // also when nothing is focused.
    if (!isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
}

ConflictBatchProgressView::~ConflictBatchProgressView() {
    // The pending shot's callback calls back into this page, so it must not outlive it.
    if (tick_) tick_->cancel();
}

// The paths can change what a row shows but not how many rows there are, so the list's height
// needs no update.
void ConflictBatchProgressView::setConflictedPaths(std::set<std::string> paths) {
    rows_->setConflictedPaths(std::move(paths));
}

// Works the geometry out afresh from the row's current place, the list's font and its status, so
// it follows scrolling and status changes. The row is checked first because the model's status
// lookup needs a valid one.
QRect ConflictBatchProgressView::buttonRect(int row, ConflictBatchRowStatus::Action action) const {
    if (row < 0 || row >= rows_->rowCount()) return {};
    const QRect rect = list_->visualRect(rows_->index(row));
    const auto geometry = ConflictBatchFileListDelegate::layout(rect, list_->font(), rows_->status(row));
    for (const auto& [buttonRect, buttonAction] : geometry.buttons) {
        if (buttonAction == action) return buttonRect;
    }
    return {};
}

void ConflictBatchProgressView::refreshHeader() {
    if (!progress_) return;
    const int round = progress_->round();
    // The first round has the plain title; from round 2 on the number is part of it.
    title_->setText(round < 2 ? Localized(QStringLiteral("conflict.batch.title"))
                              : Localized(QStringLiteral("conflict.batch.titleRound"), round));
    subtitle_->setText(subtitleText(*progress_));
}

void ConflictBatchProgressView::refreshFiles() {
    if (!progress_) return;
    // The model must have the new rows before they are counted and measured below.
    rows_->setFiles(progress_->files());
    // As tall as its rows, up to the limit; then it scrolls.
    const int rowCount = rows_->rowCount();
    // The view puts its spacing on both sides of a row. With a size hint of 32 and a spacing of 2
    // a row takes 36, so 5 rows need 180, while 11 would need 396 and are held to 360. Without
    // rows the height is just the frame's.
    const int rowHeight = rowCount > 0 ? list_->sizeHintForRow(0) + 2 * list_->spacing() : 0;
    list_->setFixedHeight(std::min(listMaximumHeight, rowCount * rowHeight + 2 * list_->frameWidth()));
    // A settled file moves the bar at once instead of at the next beat. When nothing runs the bar
    // is hidden and keeps its value.
    if (progress_->isRunning()) {
        bar_->setValue(static_cast<int>(std::lround(progress_->estimatedFraction(clock_.now()) * progressMaximum)));
    }
}

// A progress that no longer exists counts as not running, which leaves just the close button.
void ConflictBatchProgressView::refreshRunning() {
    const bool running = progress_ && progress_->isRunning();
    bar_->setVisible(running);
    cancel_->setVisible(running);
    close_->setVisible(!running);
    resume_->setVisible(!running && progress_ && progress_->offersContinue());
    // A held token means a timer chain is already going. Several signals can lead here during one
    // run, and without this check each would start another chain.
    if (running && !tick_) {
        tick();
    } else if (!running && tick_) {
        tick_->cancel();
        tick_.reset();
    }
}

// One beat of the timer chain: it updates the bar, repaints the list and books the next beat. The
// first call comes straight from refreshRunning, so the bar is right before the first interval has
// passed.
void ConflictBatchProgressView::tick() {
    if (!progress_ || !progress_->isRunning()) {
        // Forgetting the spent token lets refreshRunning start a new chain when the batch resumes.
        tick_.reset();
        return;
    }
    bar_->setValue(static_cast<int>(std::lround(progress_->estimatedFraction(clock_.now()) * progressMaximum)));
    // Spinners of resolving rows turn with the same beat.
    list_->viewport()->update();
    // Each beat books only its successor and replaces the token, so cancelling the one held always
    // stops the whole chain.
    tick_ = clock_.singleShot(tickInterval, this, [this] { tick(); });
}

// The state is read when the key is pressed, so the same key changes its meaning as soon as the
// batch ends. If the progress is gone, Escape still closes the page.
void ConflictBatchProgressView::escape() {
    if (progress_ && progress_->isRunning()) {
        emit cancelRequested();
    } else {
        emit closeRequested();
    }
}

void ConflictBatchProgressView::rowButtonClicked(int row, ConflictBatchRowStatus::Action action) {
    if (row < 0 || row >= rows_->rowCount()) return;
    // Must be a copy: a receiver of the signal may change the progress at once, which replaces the
    // model's rows while the file is still in use.
    const auto file = rows_->file(row).file;
    switch (action) {
    case ConflictBatchRowStatus::Action::review: emit openRequested(file); break;
    case ConflictBatchRowStatus::Action::keep: emit keepRequested(file); break;
    case ConflictBatchRowStatus::Action::remove: emit deleteRequested(file); break;
    }
}

}  // namespace nemora
