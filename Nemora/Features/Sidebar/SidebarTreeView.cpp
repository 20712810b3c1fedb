/*
 * Feeds the owner three things from raw input: the row under the mouse, the point of the latest
 * press or release, and a signal when Return or Enter lands on the current row. The mouse and
 * leave handlers store their own state before they call QTreeView, so slots run by the base class
 * already see the new values.
 */
#include "Features/Sidebar/SidebarTreeView.h"

#include "Features/Sidebar/SidebarItemDelegate.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace nemora {

SidebarTreeView::SidebarTreeView(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Reached by Tab from the filter, not taken by a click: a click in the
    // sidebar leaves the keyboard where the user was working.
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAnimated(false);
}

void SidebarTreeView::setHovered(const QModelIndex& index) {
    // The stored index is persistent: it follows its row when others are inserted above it and
    // turns invalid when the row is removed.
    if (QModelIndex(hovered_) == index) return;
    const QModelIndex previous = hovered_;
    hovered_ = index;
    if (previous.isValid()) viewport()->update(visualRect(previous));
    if (index.isValid()) viewport()->update(visualRect(index));
    emit hoveredIndexChanged();
}

void SidebarTreeView::mouseMoveEvent(QMouseEvent* event) {
    setHovered(indexAt(event->position().toPoint()));
    QTreeView::mouseMoveEvent(event);
}

void SidebarTreeView::mousePressEvent(QMouseEvent* event) {
    lastClick_ = event->position().toPoint();
    QTreeView::mousePressEvent(event);
}

void SidebarTreeView::mouseReleaseEvent(QMouseEvent* event) {
    // QTreeView emits clicked from inside its release handling, so the point has to be stored
    // first.
    lastClick_ = event->position().toPoint();
    QTreeView::mouseReleaseEvent(event);
}

void SidebarTreeView::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
        emit rowActivatedByKey(currentIndex());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void SidebarTreeView::leaveEvent(QEvent* event) {
    setHovered(QModelIndex());
    QTreeView::leaveEvent(event);
}

}  // namespace nemora
