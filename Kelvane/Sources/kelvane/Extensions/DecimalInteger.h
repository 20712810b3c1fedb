#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvane {

// A whole text read as a signed decimal integer: an optional "+" or "-", then
// one or more ASCII digits, within 64 bits. Anything else is none.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

}  // namespace kelvane
