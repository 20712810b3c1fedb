#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace wirehaul::ISO8601 {

using Date = std::chrono::system_clock::time_point;

// Internet date-time: "2024-05-01T12:30:45Z", with optional fractional seconds
// and a "Z" or "+hh:mm" / "-hh:mm" zone. Anything else (a bare date, no zone)
// gives nothing. The package's answers decode their dates with it.
std::optional<Date> parse(std::string_view text);
// "2024-05-01T12:30:45Z" in UTC, whole seconds.
std::string format(Date date);

}  // namespace wirehaul::ISO8601
