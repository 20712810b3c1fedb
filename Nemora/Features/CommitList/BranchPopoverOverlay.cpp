/*
 * Lays out, paints and runs the pointer handling of a panel of branch chips laid over a commit
 * row's chip. sync() copies the controller's state into commitID_, chips_ and chipSizes_;
 * painting, hit testing and the mouse and drop handlers work from those copies, so the panel can
 * still be drawn while it fades out after the state is gone. chipRect() is the single source of
 * chip geometry and relies on chipSizes_ matching chips_ index by index. The row configuration is
 * not kept but rebuilt for each paint or action, so chips reflect the ref operation running at
 * that moment.
 */
#include "Features/CommitList/BranchPopoverOverlay.h"

#include "DesignSystem/ColorResource.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/GlassBackground.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Features/CommitList/BranchChipActions.h"
#include "Features/CommitList/BranchChipCell.h"
#include "Features/CommitList/BranchPopoverController.h"
#include "Features/CommitList/CommitListViewModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace nemora {

BranchPopoverOverlay::BranchPopoverOverlay(CommitListViewModel& viewModel, BranchChipActions& actions, Clock& clock,
                                           QWidget* viewport)
    : QWidget(viewport), viewModel_(viewModel), actions_(actions),
      grow_(*this, clock, DesignKit::Animation::bouncy200()),
      reveal_(*this, clock, DesignKit::Animation::easeOut200Delayed100()), clock_(clock) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setAcceptDrops(true);
    hide();
    connect(&viewModel_.popover(), &BranchPopoverController::stateChanged, this, &BranchPopoverOverlay::sync);
    // A change of the running operation only repaints: the chip list, sizes and panel geometry
    // stay as the last sync() left them.
    connect(&viewModel_, &CommitListViewModel::branchChipOperationEffectChanged, this, [this] { update(); });
}

BranchRowConfiguration BranchPopoverOverlay::configuration() const {
    return viewModel_.makeBranchRowConfig(viewModel_.branchChipOperationEffect(), commitID_);
}

void BranchPopoverOverlay::sync() {
    const auto& state = viewModel_.popover().state();
    // The diff covers the screen while a file is selected.
    if (viewModel_.selectedFile()) {
        clearAndHide();
        return;
    }
    if (!state) {
        const DesignAnimation* animation = viewModel_.popover().stateAnimation();
        if (animation && commitID_ && isVisible()) {
            // A further sync without state leaves a running fade alone; starting a new one would
            // jump back to full opacity.
            if (!fade_ || !fade_->isRunning()) fadeOut(*animation);
        } else {
            clearAndHide();
        }
        return;
    }
    // The popover may be opened again in the middle of a fade, which must neither hide it later
    // nor leave it deaf to the mouse.
    stopFading();
    // Has to be worked out before commitID_ is overwritten. During a fade the widget is visible
    // and keeps its commit, so reopening the same commit then does not replay the growth.
    const bool isNew = !commitID_ || *commitID_ != state->commitID || !isVisible();
    commitID_ = state->commitID;
    chips_ = state->filteredChips;
    const BranchRowConfiguration config = configuration();
    chipSizes_.clear();
    // Starts from the row chip's width, so the panel is never narrower than the chip it covers.
    int width = static_cast<int>(state->frame.width());
    int height = padding;
    for (const BranchChipDisplay& chip : chips_) {
        const QSize size = RefChipPainter::sizeHint(BranchChipCell::chipFor(chip, *commitID_, config), font());
        chipSizes_.push_back(size);
        width = std::max(width, size.width() + 2 * padding);
        height += size.height() + spacing;
    }
    // Each chip added a gap below itself; the last gap is swapped for the bottom padding. Two
    // chips 20 high give 6 + 26 + 26 + 0 = 58, which is 6 + 20 + 6 + 20 + 6. Without chips the sum
    // is 6, and the lower bound below makes it 12.
    height += padding - spacing;
    // The panel's top-left corner on the row chip's, less the panel's padding.
    const QPoint chipTopLeft = parentWidget()->mapFromGlobal(state->frame.topLeft().toPoint());
    // A row chip at (100, 40) in the viewport puts the panel at (94, 34), so the first chip, drawn
    // at (6, 6) inside it, lands exactly on the row's chip.
    setGeometry(QRect(chipTopLeft - QPoint(padding, padding), QSize(width, std::max(height, 2 * padding))));
    if (isNew) {
        if (chips_.size() > 1) {
            grow_.start();
            reveal_.start();
        } else {
            grow_.finish();
            reveal_.finish();
        }
    }
    show();
    raise();
    update();
    // Comes after setGeometry(), because the reported frames are global and depend on the panel's
    // position.
    reportChipFrames();
}

void BranchPopoverOverlay::fadeOut(const DesignAnimation& animation) {
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // The transition outlives its last frame: it is replaced or dropped by
    // the next sync, never from inside its own callback.
    fade_ = std::make_unique<ClockedTransition>(*this, clock_, animation, [this] {
        if (fade_->isRunning()) {
            update();
            return;
        }
        // The commit and chips are kept until the last frame, since paintEvent() draws nothing
        // without a commit.
        commitID_.reset();
        chips_.clear();
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        hide();
    });
    // Started only once fade_ is assigned, because the callback reads fade_.
    fade_->start();
}

// Dropping the transition means its callback will not restore mouse input, so that is done here.
// It also brings paintEvent() back to full opacity.
void BranchPopoverOverlay::stopFading() {
    fade_.reset();
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void BranchPopoverOverlay::clearAndHide() {
    stopFading();
    commitID_.reset();
    chips_.clear();
    hide();
}

// Sums the heights above the chip, so the index must lie within chipSizes_; there is no check.
// With chips 20 high, index 2 starts at 6 + 26 + 26 = 58.
QRect BranchPopoverOverlay::chipRect(int index) const {
    int top = padding;
    for (int i = 0; i < index; ++i) top += chipSizes_[static_cast<std::size_t>(i)].height() + spacing;
    return QRect(QPoint(padding, top), chipSizes_[static_cast<std::size_t>(index)]);
}

// Takes a point in widget coordinates and returns -1 on the padding and in the gaps between chips,
// which callers must test before indexing chips_.
int BranchPopoverOverlay::chipAt(const QPoint& point) const {
    for (int index = 0; index < static_cast<int>(chips_.size()); ++index) {
        if (chipRect(index).contains(point)) return index;
    }
    return -1;
}

// Reports the final layout in global coordinates; the vertical scaling applied while the panel
// grows is not included.
void BranchPopoverOverlay::reportChipFrames() {
    for (int index = 0; index < static_cast<int>(chips_.size()); ++index) {
        const QRect rect = chipRect(index);
        viewModel_.popover().handlePopoverChipFrameChange(chips_[static_cast<std::size_t>(index)].ref,
                                                          QRectF(QRect(mapToGlobal(rect.topLeft()), rect.size())));
    }
}

void BranchPopoverOverlay::paintEvent(QPaintEvent*) {
    if (!commitID_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double shown = fade_ ? 1.0 - fade_->clampedProgress() : 1.0;
    painter.setOpacity(shown);
    // Grows from the top, from 30 % of its height.
    const double grown = 0.3 + 0.7 * grow_.progress();
    // The growth progress is not clamped, so a bouncing curve may leave the 0 to 1 range; the
    // floor prevents a negative, mirrored scale. Progress 0.5 gives 0.65 of the height. The origin
    // is the top-left corner, so the top edge stays put.
    painter.scale(1.0, std::max(0.0, grown));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    GlassBackground::paint(painter, shape, std::nullopt, ViewEnvironment::reduceGlass(this), palette());
    // Only the chips take the reveal opacity, multiplied by the fade: a fade half done over fully
    // revealed chips draws them at 0.5.
    painter.setOpacity(shown * reveal_.clampedProgress());
    painter.setFont(font());
    const BranchRowConfiguration config = configuration();
    const QColor accent = ViewEnvironment::appAccentColor(this);
    for (int index = 0; index < static_cast<int>(chips_.size()); ++index) {
        const BranchChipDisplay& chip = chips_[static_cast<std::size_t>(index)];
        RefChipPainter::Chip look = BranchChipCell::chipFor(chip, *commitID_, config);
        look.accentColor = config.isDestructiveLoading(chip) ? DesignKit::Color::red() : accent;
        look.isDark = ColorResource::isDark(palette());
        RefChipPainter::paint(painter, chipRect(index), look, palette());
    }
}

void BranchPopoverOverlay::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // A drop menu or chip menu opened from here takes the pointer: that is no leaving.
    if (QApplication::activePopupWidget()) return;
    if (!viewModel_.popover().isPinned()) viewModel_.popover().setState(std::nullopt);
}

void BranchPopoverOverlay::mousePressEvent(QMouseEvent* event) {
    // Recorded for every button and set to -1 off the chips, so a press on the padding cannot
    // start a drag with an earlier chip.
    pressedChip_ = chipAt(event->position().toPoint());
    pressPoint_ = event->position().toPoint();
    if (pressedChip_ >= 0 && event->button() == Qt::LeftButton) {
        // The commit the ref points at becomes the selected commit.
        const auto config = configuration();
        if (config.onSelectCommit) config.onSelectCommit(chips_[static_cast<std::size_t>(pressedChip_)].ref.hash);
    }
    // Accepted even off the chips; an ignored press would travel on to the table's viewport
    // underneath.
    event->accept();
}

void BranchPopoverOverlay::mouseMoveEvent(QMouseEvent* event) {
    // Tests buttons(), the ones held down, because button() is empty for move events.
    if (!(event->buttons() & Qt::LeftButton) || pressedChip_ < 0 || !pressPoint_) return;
    if ((event->position().toPoint() - *pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
    const BranchChipDisplay chip = chips_[static_cast<std::size_t>(pressedChip_)];
    // Cleared before the drag begins, so one press starts at most one drag.
    pressedChip_ = -1;
    pressPoint_.reset();
    actions_.startDrag(chip, false, this);
}

// Qt delivers an ordinary press first, so a left double click has already selected the chip's
// commit through mousePressEvent().
void BranchPopoverOverlay::mouseDoubleClickEvent(QMouseEvent* event) {
    const int index = chipAt(event->position().toPoint());
    if (index < 0) return;
    actions_.doubleClick(chips_[static_cast<std::size_t>(index)], configuration());
}

void BranchPopoverOverlay::contextMenuEvent(QContextMenuEvent* event) {
    const int index = chipAt(event->pos());
    if (index < 0 || !commitID_) return;
    actions_.showChipMenu(chips_[static_cast<std::size_t>(index)], *commitID_, configuration(), event->globalPos(),
                          this);
}

bool BranchPopoverOverlay::acceptsDrop(QDropEvent* event) const {
    const int index = chipAt(event->position().toPoint());
    if (index < 0) return false;
    return actions_.dropOperation(event->mimeData(), chips_[static_cast<std::size_t>(index)].ref).has_value();
}

// Qt sends neither moves nor a drop to a widget that turned down the enter event, so this test has
// to be looser than acceptsDrop().
void BranchPopoverOverlay::dragEnterEvent(QDragEnterEvent* event) {
    // Entering anywhere on the panel; whether a chip takes it is known on moves.
    if (event->mimeData()->hasText()) event->acceptProposedAction();
}

void BranchPopoverOverlay::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsDrop(event)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void BranchPopoverOverlay::dropEvent(QDropEvent* event) {
    const int index = chipAt(event->position().toPoint());
    if (index < 0) {
        event->ignore();
        return;
    }
    // The chip's bottom-left corner on the screen, handed to the drop action as its anchor.
    const QPoint anchor = mapToGlobal(chipRect(index).bottomLeft());
    if (actions_.drop(event->mimeData(), chips_[static_cast<std::size_t>(index)].ref, anchor, this)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

}  // namespace nemora
