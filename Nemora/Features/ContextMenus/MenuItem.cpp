/*
 * Factories for the three kinds of menu item, plus a way to run an item's action without a QMenu.
 */
#include "Features/ContextMenus/MenuItem.h"

namespace nemora {

MenuItem MenuItem::separator() {
    MenuItem item;
    item.kind = Kind::separator;
    return item;
}

MenuItem MenuItem::button(TextKey title, std::function<void()> action, Role role) {
    MenuItem item;
    item.title = std::move(title);
    item.action = std::move(action);
    item.role = role;
    return item;
}

MenuItem MenuItem::submenu(TextKey title, std::vector<MenuItem> children) {
    MenuItem item;
    item.kind = Kind::submenu;
    item.title = std::move(title);
    item.children = std::move(children);
    return item;
}

bool MenuItem::trigger() const {
    // Separators, submenus, disabled items and buttons without a function return false. True means
    // the function was called, not that any task it started has succeeded.
    if (kind != Kind::action || !enabled || !action) return false;
    action();
    return true;
}

}  // namespace nemora
