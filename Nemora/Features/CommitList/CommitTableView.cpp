/*
 * Turns pointer, drag, menu and paint events on the commit table into actions on the branch chips
 * drawn in its first column. Each event asks chipRowAt which chip is under the pointer, computes
 * that chip's cell anew through the delegate, and hands the result to the popover or to the chip
 * actions. A press is only remembered; the later move decides whether it becomes a drag. Column
 * widths are recomputed whenever the viewport, the first column or the set of columns changes.
 */
#include "Features/CommitList/CommitTableView.h"

#include "DesignSystem/DesignKit.h"
#include "DesignSystem/ItemViewContextMenu.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Features/CommitList/BranchChipActions.h"
#include "Features/CommitList/BranchChipCell.h"
#include "Features/CommitList/BranchPopoverController.h"
#include "Features/CommitList/CommitListViewModel.h"
#include "Features/CommitList/CommitTableDelegate.h"
#include "Features/CommitList/CommitTableModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace nemora {

CommitTableView::CommitTableView(CommitListViewModel& viewModel, CommitTableModel& model, BranchChipActions& actions,
                                 Clock& clock, QWidget* parent)
    : HoverTableView(CommitTableModel::rowHeight, parent), viewModel_(viewModel), model_(model), actions_(actions),
      delegate_(new CommitTableDelegate(model, this)),
      pulse_(*this, clock, DesignKit::Animation::easeOut500(), [this] { viewport()->update(); }) {
    setModel(&model_);
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The view itself starts no drags; mouseMoveEvent does that through `actions_`, for chips
    // only.
    setDragDropMode(QAbstractItemView::DropOnly);
    setFrameShape(QFrame::StyledPanel);
    horizontalHeader()->show();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // layoutColumns resizes the other columns, which arrives here too; without this check it
        // would call itself again.
        if (section != 0) return;
        // A drag to 500 is set back to 420. That resize emits this signal again with 420, which
        // then passes unchanged.
        const int clamped = std::clamp(size, branchColumnMinimum, branchColumnMaximum);
        if (clamped != size) horizontalHeader()->resizeSection(0, clamped);
        layoutColumns();
    });
    connect(&model_, &QAbstractItemModel::columnsInserted, this, &CommitTableView::layoutColumns);
    connect(&model_, &QAbstractItemModel::columnsRemoved, this, &CommitTableView::layoutColumns);
    connect(&viewModel_.popover(), &BranchPopoverController::pulseEffectChanged, this, [this] {
        // The signal also comes when the effect is cleared, and then there is nothing to animate.
        if (viewModel_.popover().pulseEffect()) pulse_.start();
    });
    horizontalHeader()->resizeSection(0, branchColumnWidth);
    layoutColumns();
}

// The first column keeps the width the user gave it, the avatar column is fixed when present, and
// the message column takes the rest. In a viewport 800 wide that is 280, 22 and 498.
void CommitTableView::layoutColumns() {
    QHeaderView* header = horizontalHeader();
    const int columns = model_.columnCount();
    if (columns == 0) return;
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    // A first column below the minimum goes back to the standard 280, not to the minimum of 240.
    if (header->sectionSize(0) < branchColumnMinimum) header->resizeSection(0, branchColumnWidth);
    int used = header->sectionSize(0);
    // Negative while the author column is absent; the message column then gains its width.
    const int avatar = model_.columnOf(CommitTableModel::Column::avatar);
    if (avatar >= 0) {
        header->setSectionResizeMode(avatar, QHeaderView::Fixed);
        header->resizeSection(avatar, avatarColumnWidth);
        used += avatarColumnWidth;
    }
    const int message = model_.columnOf(CommitTableModel::Column::message);
    header->setSectionResizeMode(message, QHeaderView::Fixed);
    // A viewport narrower than the columns before it leaves the message column at 0 rather than a
    // negative width.
    header->resizeSection(message, std::max(0, viewport()->width() - used));
}

void CommitTableView::resizeEvent(QResizeEvent* event) {
    HoverTableView::resizeEvent(event);
    layoutColumns();
}

// Computed from the current cell rectangle and font at each call, so the chip's rectangle follows
// scrolling and column resizing.
BranchChipCell CommitTableView::chipCellAt(int row) const {
    const QRect cell = visualRect(model_.index(row, 0));
    return delegate_->chipCell(row, cell, font());
}

int CommitTableView::chipRowAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || model_.columnKind(index.column()) != CommitTableModel::Column::branch) return -1;
    const BranchChipCell cell = chipCellAt(index.row());
    // The point must be on the chip itself, not merely in its cell. A row returned here has a
    // `shown` chip, which is why callers dereference it without asking again.
    return cell.shown && cell.chipRect.contains(point) ? index.row() : -1;
}

// Kept in global coordinates, because the pointer's position on the screen stays the same while
// the rows move beneath it.
void CommitTableView::noteScrolling(const QPoint& globalPos) { scrollPointer_ = globalPos; }

// Opens the popover for the chip under the pointer. While one is open nothing happens here, so
// moving on to another chip does not switch it.
void CommitTableView::hover(const QPoint& point, const QPoint& globalPos) {
    if (scrollPointer_) {
        // Rows moving under a still pointer are no hover.
        if (*scrollPointer_ == globalPos) return;
        // The pointer has really moved, so hovering counts again from this event on.
        scrollPointer_.reset();
    }
    BranchPopoverController& popover = viewModel_.popover();
    // The diff covers the table while a file is selected.
    if (popover.state() || viewModel_.selectedFile()) return;
    const int row = chipRowAt(point);
    if (row < 0) return;
    const BranchChipCell cell = chipCellAt(row);
    // The popover gets the chip's rectangle in screen coordinates, while `chipRect` is relative to
    // the viewport.
    const QRect global(viewport()->mapToGlobal(cell.chipRect.topLeft()), cell.chipRect.size());
    popover.setState(BranchPopoverState{model_.row(row).id(), cell.chips, cell.filteredChips, QRectF(global)});
}

void CommitTableView::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // Any other button clears the row, so only a left press on a chip can become a drag.
    pressedChipRow_ = event->button() == Qt::LeftButton ? chipRowAt(point) : -1;
    pressPoint_ = point;
    HoverTableView::mousePressEvent(event);
}

void CommitTableView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // A press becomes a drag once the pointer is the platform's drag distance away; shorter moves
    // fall through to the base class.
    if ((event->buttons() & Qt::LeftButton) && pressedChipRow_ >= 0 && pressPoint_ &&
        (point - *pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        const int row = pressedChipRow_;
        // Forgotten before the drag starts, so that further moves of the same press cannot start a
        // second one.
        pressedChipRow_ = -1;
        pressPoint_.reset();
        // Looked up again because the row may have lost its chip since the press; then no drag
        // starts.
        const BranchChipCell cell = chipCellAt(row);
        if (cell.shown) actions_.startDrag(*cell.shown, model_.row(row).isCurrent, this);
        return;
    }
    // With the left button held, moving the pointer opens no popover.
    if (!(event->buttons() & Qt::LeftButton)) hover(point, event->globalPosition().toPoint());
    HoverTableView::mouseMoveEvent(event);
}

void CommitTableView::mouseReleaseEvent(QMouseEvent* event) {
    pressedChipRow_ = -1;
    pressPoint_.reset();
    HoverTableView::mouseReleaseEvent(event);
}

void CommitTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click on a chip stops here and does not reach the base class; elsewhere in the row
    // the base class handles it.
    const int row = chipRowAt(event->position().toPoint());
    if (row < 0) {
        HoverTableView::mouseDoubleClickEvent(event);
        return;
    }
    const BranchChipCell cell = chipCellAt(row);
    actions_.doubleClick(*cell.shown, delegate_->configuration());
}

void CommitTableView::contextMenuEvent(QContextMenuEvent* event) {
    const ItemViewContextMenu::Target target = ItemViewContextMenu::target(*this, *event);
    if (!target.index.isValid()) return;
    // Held as a string of its own, so the menus are given the commit's id and not a row number.
    const std::string id = model_.row(target.index.row()).id();
    // The menu key means the row; only the pointer can be on a chip.
    const int chipRow = target.byKeyboard ? -1 : chipRowAt(target.viewportPoint);
    if (chipRow >= 0) {
        const BranchChipCell cell = chipCellAt(chipRow);
        actions_.showChipMenu(*cell.shown, id, delegate_->configuration(), target.globalPoint, this);
    } else {
        actions_.showRowMenu(id, target.globalPoint, this);
    }
}

// Both the chip and the dragged text decide: outside a chip the answer is no, and on a chip it
// depends on whether the text gives an operation for that chip's ref.
bool CommitTableView::acceptsDrop(QDropEvent* event) const {
    const int row = chipRowAt(event->position().toPoint());
    if (row < 0) return false;
    const BranchChipCell cell = chipCellAt(row);
    return actions_.dropOperation(event->mimeData(), cell.shown->ref).has_value();
}

void CommitTableView::dragEnterEvent(QDragEnterEvent* event) {
    // The table takes text anywhere; each move says whether the chip under it does.
    if (event->mimeData()->hasText()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void CommitTableView::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsDrop(event)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void CommitTableView::dropEvent(QDropEvent* event) {
    // The chip is looked up at the drop point itself, without relying on the last move event.
    const int row = chipRowAt(event->position().toPoint());
    if (row < 0) {
        event->ignore();
        return;
    }
    const BranchChipCell cell = chipCellAt(row);
    // The chip's lower left corner on the screen, passed on as the anchor for whatever the drop
    // shows.
    const QPoint anchor = viewport()->mapToGlobal(cell.chipRect.bottomLeft());
    if (actions_.drop(event->mimeData(), cell.shown->ref, anchor, this)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void CommitTableView::paintEvent(QPaintEvent* event) {
    // The rows are painted first so that the pulse lies on top of them.
    HoverTableView::paintEvent(event);
    const auto& effect = viewModel_.popover().pulseEffect();
    // The effect may still be set after the animation has ended; nothing is drawn then.
    if (!effect || !pulse_.isRunning()) return;
    // An accent capsule of the chip's size, growing to 1.8 times as it fades.
    const double progress = pulse_.clampedProgress();
    // The effect's frame is in screen coordinates and is mapped back at each paint.
    const QRectF frame(viewport()->mapFromGlobal(effect->frame.topLeft().toPoint()), effect->frame.size());
    // Halfway through, a chip of 100 by 20 is drawn as 140 by 28 at half opacity, around the same
    // centre.
    const double scale = 1.0 + 0.8 * progress;
    QRectF grown(0, 0, frame.width() * scale, frame.height() * scale);
    grown.moveCenter(frame.center());
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0 - progress);
    QPainterPath shape;
    // A radius of half the height makes the ends round.
    shape.addRoundedRect(grown, grown.height() / 2, grown.height() / 2);
    painter.fillPath(shape, ViewEnvironment::appAccentColor(this));
}

}  // namespace nemora
