/*
 * Turns a provider's date text into a UTC date-time, whatever zone the text names. Fractions finer
 * than a millisecond are cut off, not rounded.
 */
#include "Core/Services/Hosting/ProviderAPIDate.h"

#include <wirehaul/Extensions/ISO8601.h>

#include <chrono>

namespace nemora::ProviderAPIDate {

std::optional<QDateTime> parse(std::string_view text) {
    const auto date = wirehaul::ISO8601::parse(text);
    if (!date) return std::nullopt;
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date->time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

}  // namespace nemora::ProviderAPIDate
