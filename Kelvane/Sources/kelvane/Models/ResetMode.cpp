/*
 * Maps reset modes to git options and back, the reverse direction by comparing with each mode's
 * forward spelling.
 */
#include <kelvane/Models/ResetMode.h>

namespace kelvane {

std::string rawValue(ResetMode mode) {
    switch (mode) {
    case ResetMode::soft: return "--soft";
    case ResetMode::mixed: return "--mixed";
    case ResetMode::hard: return "--hard";
    }
    return "--mixed";
}

std::optional<ResetMode> resetModeFromRawValue(std::string_view raw) {
    // A mode missing from this list can never be parsed.
    for (ResetMode mode : {ResetMode::soft, ResetMode::mixed, ResetMode::hard}) {
        if (rawValue(mode) == raw) return mode;
    }
    return std::nullopt;
}

}  // namespace kelvane
