#pragma once

#include "Features/ContextMenus/MenuItem.h"

#include <vector>

class QMenu;
class QWidget;

namespace nemora {

// Makes the QMenu of a list of items: separators, submenus, and one action per
// item with its title, the shortcut shown after a tab, its enabled state and
// its role. The actions carry no key binding of their own.
class MenuBuilder {
public:
    // Owned by `parent` (or the caller when null).
    static QMenu* build(const std::vector<MenuItem>& items, QWidget* parent = nullptr);
    // Appends the items to an existing menu.
    static void fill(QMenu& menu, const std::vector<MenuItem>& items);
};

}  // namespace nemora
