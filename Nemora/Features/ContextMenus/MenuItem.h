#pragma once

#include "Core/Utilities/Localized.h"
#include "DesignSystem/KeyboardShortcut.h"

#include <functional>
#include <optional>
#include <vector>

namespace nemora {

// One entry of a context or window menu, as data: what it says, whether it
// can be chosen and what choosing it does. MenuBuilder turns a list of them
// into a QMenu. A shortcut is only shown beside the title: the key itself is
// bound once per window by the control that owns it.
struct MenuItem {
    enum class Kind { action, submenu, separator };
    enum class Role { normal, destructive };

    Kind kind = Kind::action;
    TextKey title;
    std::optional<KeyboardShortcut> shortcut;
    bool enabled = true;
    Role role = Role::normal;
    std::vector<MenuItem> children;
    std::function<void()> action;

    static MenuItem separator();
    static MenuItem button(TextKey title, std::function<void()> action, Role role = Role::normal);
    static MenuItem submenu(TextKey title, std::vector<MenuItem> children);

    bool isDestructive() const { return role == Role::destructive; }
    // Runs the action of an enabled item; false when there was nothing to run.
    bool trigger() const;
};

}  // namespace nemora
