/*
 * Names the settings panes for analytics and pairs each with its reported text.
 */
#pragma once

#include "Core/Services/Analytics/RawValueEnum.h"

namespace nemora {

// A pane of the settings window.
enum class AnalyticsSettingsSection {
    account,
    appearance,
    general,
    updates,
    unknown,
};

template <>
struct RawValues<AnalyticsSettingsSection> {
    // Keep these in the enumerators' order; a new pane needs an entry at the same position.
    static constexpr const char* values[] = {
        "account",
        "appearance",
        "general",
        "updates",
        "unknown",
    };
};

}  // namespace nemora
