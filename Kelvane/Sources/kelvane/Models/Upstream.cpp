/*
 * Splits an abbreviated upstream name into remote and branch at its first slash.
 */
#include <kelvane/Models/Upstream.h>

#include <kelvane/Extensions/StringExtensions.h>

namespace kelvane {

std::optional<Upstream> Upstream::parseAbbreviatedName(std::string_view output) {
    std::string name = trimmed(output);
    auto slash = name.find('/');
    // Both parts must be non-empty: "main", "/main" and "origin/" all give none.
    if (slash == std::string::npos || slash == 0 || slash + 1 == name.size()) return std::nullopt;
    return Upstream{name.substr(0, slash), name.substr(slash + 1)};
}

}  // namespace kelvane
