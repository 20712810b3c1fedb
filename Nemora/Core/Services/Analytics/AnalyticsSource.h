/*
 * Names the places a user action can start from and pairs each with the text the event factories
 * store as the "source" property.
 */
#pragma once

#include "Core/Services/Analytics/RawValueEnum.h"

namespace nemora {

// The control through which a user action was started.
enum class AnalyticsSource {
    appLaunch,
    button,
    command,
    contextMenu,
    dragAndDrop,
    keyboardShortcut,
    menu,
    sidebar,
    toolbar,
    welcome,
    settings,
    unknown,
};

template <>
struct RawValues<AnalyticsSource> {
    // Kept in the enumerators' order, so an inserted source needs its text at the same position:
    // dragAndDrop is fifth, as is "drag_and_drop".
    static constexpr const char* values[] = {
        "app_launch",
        "button",
        "command",
        "context_menu",
        "drag_and_drop",
        "keyboard_shortcut",
        "menu",
        "sidebar",
        "toolbar",
        "welcome",
        "settings",
        "unknown",
    };
};

}  // namespace nemora
