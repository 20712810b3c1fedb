/*
 * Turns a list of items into Qt menu entries, calling itself for nested submenus. Titles, enabled
 * state and role are copied onto the actions, so the item list may be discarded once the menu is
 * built.
 */
#include "Features/ContextMenus/MenuBuilder.h"

#include "Core/Utilities/VisibleText.h"
#include "Features/ContextMenus/ContextMenu.h"

#include <QAction>

namespace nemora {

QMenu* MenuBuilder::build(const std::vector<MenuItem>& items, QWidget* parent) {
    auto* menu = new ContextMenu(parent);
    fill(*menu, items);
    return menu;
}

void MenuBuilder::fill(QMenu& menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Kind::separator: menu.addSeparator(); break;
        case MenuItem::Kind::submenu: {
            // The parent gives ownership, because addMenu() does not take it.
            auto* submenu = new ContextMenu(&menu);
            submenu->setTitle(textWithoutMnemonics(item.title.content));
            fill(*submenu, item.children);
            submenu->setEnabled(item.enabled);
            menu.addMenu(submenu);
            break;
        }
        case MenuItem::Kind::action: {
            // Shown after the tab in the shortcut column, never bound here: a
            // second binding of the window's key would make Qt fire neither.
            QString text = textWithoutMnemonics(item.title.content);
            if (item.shortcut) text += QLatin1Char('\t') + item.shortcut->nativeText();
            auto* action = menu.addAction(text);
            action->setEnabled(item.enabled);
            // Read back by ContextMenu when it draws the row; a plain QMenu passed to fill()
            // ignores it.
            action->setProperty(ContextMenu::destructiveProperty, item.isDestructive());
            // The connection holds a copy of the function and ends with the action, its context
            // object.
            if (item.action) QObject::connect(action, &QAction::triggered, action, item.action);
            break;
        }
        }
    }
}

}  // namespace nemora
