/*
 * Reads the number with std::from_chars, which accepts a minus but no plus, so a plus is dropped
 * first.
 */
#include <kelvane/Extensions/DecimalInteger.h>

#include <charconv>

namespace kelvane {

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Otherwise "+-5" would pass as -5.
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // "12x" stops before the end.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace kelvane
