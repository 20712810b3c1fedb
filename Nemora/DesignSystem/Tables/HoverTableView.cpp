/*
 * Shows fixed-height rows in a QTableView, passes mouse positions to a coordinator in content
 * coordinates, and corrects the base class's layout above the rows. updateGeometries sets the top
 * margin after each base pass; when the viewport or the scroll bar's container then moves or
 * resizes, placeScrollBarBesideRows lines the two up again. Mouse handlers reach the coordinator
 * through liveCoordinator. contentPoint adds the scroll offset that rowAtContentPoint takes off
 * again.
 */
#include "DesignSystem/Tables/HoverTableView.h"

#include "DesignSystem/Tables/HoverTableCoordinating.h"
#include "DesignSystem/Tables/LineTableDelegate.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QtMath>

#include <algorithm>

namespace nemora {

HoverTableView::HoverTableView(int rowHeight, QWidget* parent)
    : QTableView(parent), rowHeight_(rowHeight), delegate_(new LineTableDelegate(this)) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setAlternatingRowColors(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Left unset, the header's minimum comes from font and style and may exceed a small row
    // height, so it is lowered before the height is set.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(false);
    setItemDelegate(delegate_);
    // Without tracking, move events arrive only while a button is held, and plain hovering would
    // go unreported.
    viewport()->setMouseTracking(true);
    if (QWidget* container = verticalScrollBar()->parentWidget(); container && container != this) {
        container->installEventFilter(this);
    }
}

HoverTableView::~HoverTableView() = default;

void HoverTableView::setHoverCoordinator(HoverTableCoordinating* coordinator) {
    coordinator_ = coordinator;
    coordinatorObject_ = dynamic_cast<QObject*>(coordinator);
    // A null QPointer alone could mean "never a QObject" or "destroyed since". This flag tells
    // them apart, so liveCoordinator drops a dead QObject but still returns a plain coordinator.
    coordinatorIsObject_ = !coordinatorObject_.isNull();
}

HoverTableCoordinating* HoverTableView::hoverCoordinator() const {
    return liveCoordinator();
}

HoverTableCoordinating* HoverTableView::liveCoordinator() const {
    if (coordinatorIsObject_ && coordinatorObject_.isNull()) return nullptr;
    return coordinator_;
}

void HoverTableView::setContentTopInset(int inset) {
    contentTopInset_ = inset;
    updateGeometries();
}

void HoverTableView::updateGeometries() {
    QTableView::updateGeometries();
    // A shown column header keeps the room the table made for it above the
    // rows; only a hidden one's is taken back.
    const QHeaderView* titles = horizontalHeader();
    const int header = titles->isHidden() ? 0
                                          : std::min(std::max(titles->minimumHeight(), titles->sizeHint().height()),
                                                     titles->maximumHeight());
    // With a shown header 24 pixels high and an inset of 30, the rows start at 54; with the header
    // hidden, at 30.
    const QMargins margins(0, header + contentTopInset_, 0, 0);
    // Setting margins lays the viewport out again, so margins already in place are left alone.
    if (viewportMargins() != margins) setViewportMargins(margins);
}

void HoverTableView::addOverlayWidget(QWidget* widget) {
    // As a child of the viewport, the widget is shifted along when the viewport scrolls, and is
    // deleted with it. A change of parent hides a widget, so the caller shows it afterwards.
    widget->setParent(viewport());
    widget->raise();
}

QPointF HoverTableView::contentPoint(QPointF viewportPoint) const {
    return viewportPoint + QPointF(horizontalOffset(), verticalOffset());
}

int HoverTableView::rowAtContentPoint(QPointF contentPoint) const {
    // Floor, not truncation: a y of -0.5 becomes -1, above the first row, instead of 0. With
    // 16-pixel rows scrolled by 160, viewport y 5 is content y 165, and taking 160 off finds row
    // 10.
    return rowAt(qFloor(contentPoint.y()) - verticalOffset());
}

std::pair<int, int> HoverTableView::visibleRowRange() const {
    if (!model() || viewport()->height() <= 0) return {-1, -1};
    const int first = rowAt(0);
    if (first < 0) return {-1, -1};
    int last = rowAt(viewport()->height() - 1);
    // The rows end above the viewport's bottom edge. Five 16-pixel rows in a 100-pixel viewport
    // cover 80, so rowAt(99) is -1 and the range is (0, 4).
    if (last < 0) last = model()->rowCount(rootIndex()) - 1;
    return {first, last};
}

void HoverTableView::reloadVisibleRows(const QList<int>& columns) {
    QAbstractItemModel* source = model();
    if (!source || columns.isEmpty()) return;
    const auto [first, last] = visibleRowRange();
    if (first < 0) return;
    QList<int> sorted = columns;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    const int columnCount = source->columnCount(rootIndex());
    // One signal per run of adjacent columns, so columns not asked for stay untouched.
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype end = i;
        while (end + 1 < sorted.size() && sorted[end + 1] == sorted[end] + 1) ++end;
        // Columns {4, 2, 3, 3, 7} sort to 2, 3, 4, 7 and give the runs 2-4 and 7. In a model of
        // four columns the first is cut to 2-3 and the second is dropped.
        const int from = std::max(sorted[i], 0);
        const int to = std::min(sorted[end], columnCount - 1);
        if (from <= to) {
            // The signal is the model's own, so other views on the same model refresh these cells
            // too.
            emit source->dataChanged(source->index(first, from, rootIndex()), source->index(last, to, rootIndex()));
        }
        i = end + 1;
    }
}

QModelIndex HoverTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if ((action == MoveHome || action == MoveEnd) && rows > 0 && model()->columnCount(rootIndex()) > 0) {
        // The cursor stays in its column, or takes column 0 when there is no current cell yet.
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        return model()->index(action == MoveHome ? 0 : rows - 1, column, rootIndex());
    }
    return QTableView::moveCursor(action, modifiers);
}

void HoverTableView::mouseMoveEvent(QMouseEvent* event) {
    if (HoverTableCoordinating* coordinator = liveCoordinator()) {
        coordinator->handleMouseMoved(contentPoint(event->position()));
    }
    // A drag with a button held still selects as usual; plain moves are ours alone.
    if (event->buttons() != Qt::NoButton) QTableView::mouseMoveEvent(event);
}

void HoverTableView::placeScrollBarBesideRows() {
    // The scroll area lays its scroll bar out over the whole height, under a
    // bar laid over the top edge, where its up arrow cannot be reached: it
    // starts where the rows do.
    QWidget* container = verticalScrollBar()->parentWidget();
    if (!container || container == this) return;
    const int top = viewport()->geometry().top();
    const QRect placed = container->geometry();
    // This also ends the recursion: setGeometry sends the container a move or resize that comes
    // back through eventFilter, and by then its top equals the viewport's. A container ending
    // above the rows would get a negative height, so it is left alone.
    if (placed.top() >= top || placed.bottom() <= top) return;
    container->setGeometry(QRect(QPoint(placed.left(), top), placed.bottomRight()));
}

bool HoverTableView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == verticalScrollBar()->parentWidget() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        placeScrollBarBesideRows();
    }
    return QTableView::eventFilter(watched, event);
}

bool HoverTableView::viewportEvent(QEvent* event) {
    // The viewport and the container are laid out separately, so a change to either one triggers
    // the alignment, whichever comes last.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) placeScrollBarBesideRows();
    if (event->type() == QEvent::Leave) {
        if (HoverTableCoordinating* coordinator = liveCoordinator()) coordinator->handleMouseExited();
        return true;
    }
    return QTableView::viewportEvent(event);
}

}  // namespace nemora
