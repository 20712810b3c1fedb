#pragma once

#include "Core/Services/Analytics/RawValueEnum.h"

namespace nemora {

// The panes of the Settings window; the raw values are stored in the user
// defaults to choose the pane the window opens on.
enum class SettingsTab {
    general,
    accounts,
    appearance,
    updates,
};

template <>
struct RawValues<SettingsTab> {
    static constexpr const char* values[] = {
        "general",
        "accounts",
        "appearance",
        "updates",
    };
};

}  // namespace nemora
