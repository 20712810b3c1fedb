/*
 * Turns the menu events of an item view into one handler call that gives the row, the point in the
 * viewport and the global point to open at. install() puts a single filter object on both the view
 * and its viewport, eventFilter() picks out the menu events, and target() finds the row according
 * to the event's reason. The filter is a child of the view it refers to and is destroyed with it.
 */
#include "DesignSystem/ItemViewContextMenu.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>

#include <algorithm>

namespace nemora {

ItemViewContextMenu::ItemViewContextMenu(QAbstractItemView& view, Handler handler)
    : QObject(&view), view_(view), handler_(std::move(handler)) {}

ItemViewContextMenu::Target ItemViewContextMenu::target(QAbstractItemView& view, const QContextMenuEvent& event) {
    QWidget* viewport = view.viewport();
    Target target;
    if (event.reason() == QContextMenuEvent::Mouse) {
        target.viewportPoint = viewport->mapFromGlobal(event.globalPos());
        target.index = view.indexAt(target.viewportPoint);
        target.globalPoint = event.globalPos();
        return target;
    }
    target.byKeyboard = true;
    target.index = view.currentIndex();
    if (target.index.isValid()) {
        // Scrolling has to come first: visualRect() answers for the current scroll position, so a
        // row out of sight would give a point outside the viewport.
        view.scrollTo(target.index);
        const QRect row = view.visualRect(target.index);
        // At most 24 pixels in from the row's left edge: a row 200 wide gives 24, one 30 wide
        // gives 15.
        target.viewportPoint = QPoint(row.left() + std::min(row.width() / 2, 24), row.center().y());
    }
    // With no current row the point is still (0, 0), so the menu opens at the viewport's top left
    // corner.
    target.globalPoint = viewport->mapToGlobal(target.viewportPoint);
    return target;
}

void ItemViewContextMenu::install(QAbstractItemView& view, Handler handler) {
    auto* filter = new ItemViewContextMenu(view, std::move(handler));
    // The filter answers; no policy of the view's may answer as well.
    view.setContextMenuPolicy(Qt::DefaultContextMenu);
    view.installEventFilter(filter);
    view.viewport()->installEventFilter(filter);
}

bool ItemViewContextMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ContextMenu || (watched != &view_ && watched != view_.viewport())) return false;
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    handler_(target(view_, *menuEvent));
    menuEvent->accept();
    return true;
}

}  // namespace nemora
