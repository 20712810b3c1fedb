#pragma once

// Opening an item view's menu as a user does (a right click at a row's
// centre, or the menu key on the current row) and choosing from it.

#include "Support/TaskWait.h"
#include "Support/WindowClick.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace nemora::testing {

// An action's title without the shortcut shown after the tab.
inline QString menuTitleOf(const QAction* action) {
    return action->text().section(QLatin1Char('\t'), 0, 0).replace("&&", "&");
}

inline QAction* menuActionTitled(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions()) {
        if (menuTitleOf(action) == title) return action;
    }
    return nullptr;
}

inline QStringList menuTitles(const QMenu& menu) {
    QStringList list;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator()) list << menuTitleOf(action);
    }
    return list;
}

// The open popup menu, if any.
inline QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

inline void closeMenus() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    drainEvents();
}

// A right click as Qt delivers it: the window's hit test finds the item
// view's viewport at the row's centre, which gets the menu event in its own
// coordinates.
inline ::testing::AssertionResult rightClickRow(QAbstractItemView& view, const QModelIndex& index) {
    QWidget* viewport = view.viewport();
    view.scrollTo(index);
    drainEvents();
    const QPoint centre = view.visualRect(index).center();
    if (auto reached = reachesThroughWindow(viewport, centre); !reached) return reached;
    QContextMenuEvent event(QContextMenuEvent::Mouse, centre, viewport->mapToGlobal(centre));
    QApplication::sendEvent(viewport, &event);
    drainEvents();
    if (!openMenu()) return ::testing::AssertionFailure() << "no menu opened on row " << index.row();
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult rightClickRow(QAbstractItemView& view, int row) {
    return rightClickRow(view, view.model()->index(row, 0));
}

// The menu key on `index` made current, as Qt delivers it: to the focused
// view, at the centre of the current row's rectangle, which is in the
// viewport's coordinates, mapped to the screen from the view's.
inline ::testing::AssertionResult menuKeyOnCurrentRow(QAbstractItemView& view) {
    const QPoint at = view.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, view.mapToGlobal(at));
    QApplication::sendEvent(&view, &event);
    drainEvents();
    if (!openMenu()) {
        return ::testing::AssertionFailure() << "no menu opened by the menu key on row " << view.currentIndex().row();
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult menuKeyOnRow(QAbstractItemView& view, const QModelIndex& index) {
    view.setFocus(Qt::OtherFocusReason);
    view.setCurrentIndex(index);
    view.scrollTo(index);
    drainEvents();
    return menuKeyOnCurrentRow(view);
}

// Picks the item at `path` (through submenus) with the mouse.
inline ::testing::AssertionResult chooseFromMenu(const QStringList& path) {
    QMenu* menu = openMenu();
    for (const QString& title : path) {
        if (!menu) return ::testing::AssertionFailure() << "no menu to pick " << title.toStdString() << " from";
        QAction* action = menuActionTitled(*menu, title);
        if (!action) {
            return ::testing::AssertionFailure() << "no " << title.toStdString() << " in "
                                                 << menuTitles(*menu).join(", ").toStdString();
        }
        // A chosen item closes (and deletes) its menu: the submenu is read first.
        QMenu* submenu = action->menu();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        drainEvents();
        menu = submenu;
        if (menu && !processEventsUntil([&] { return menu->isVisible(); })) {
            return ::testing::AssertionFailure() << "the submenu " << title.toStdString() << " did not open";
        }
    }
    closeMenus();
    return ::testing::AssertionSuccess();
}

}  // namespace nemora::testing
