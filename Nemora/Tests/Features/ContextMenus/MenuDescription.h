#pragma once

// Menus as lines a test can compare: "key", "key(arg)", "key Ctrl+P",
// "key [off]", "key [destructive]", "-" for a separator, and a submenu as
// "key { child, child }".

#include "Features/ContextMenus/MenuItem.h"

#include <string>
#include <vector>

namespace nemora::testing {

inline std::string describe(const MenuItem& item) {
    if (item.kind == MenuItem::Kind::separator) return "-";
    std::string text = item.title.key.toStdString();
    if (!item.title.arguments.isEmpty()) text += "(" + item.title.arguments.join(QStringLiteral(", ")).toStdString() + ")";
    if (item.kind == MenuItem::Kind::submenu) {
        text += " {";
        for (std::size_t i = 0; i < item.children.size(); ++i) {
            text += (i ? ", " : " ") + describe(item.children[i]);
        }
        return text + " }";
    }
    if (item.shortcut) text += " " + item.shortcut->nativeText().toStdString();
    if (!item.enabled) text += " [off]";
    if (item.isDestructive()) text += " [destructive]";
    return text;
}

inline std::vector<std::string> describe(const std::vector<MenuItem>& items) {
    std::vector<std::string> lines;
    for (const MenuItem& item : items) lines.push_back(describe(item));
    return lines;
}

// The item whose title has `key`, searched through submenus; null if none.
inline const MenuItem* findItem(const std::vector<MenuItem>& items, const std::string& key) {
    for (const MenuItem& item : items) {
        if (item.title.key.toStdString() == key && item.kind == MenuItem::Kind::action) return &item;
        if (const MenuItem* found = findItem(item.children, key)) return found;
    }
    return nullptr;
}

}  // namespace nemora::testing
