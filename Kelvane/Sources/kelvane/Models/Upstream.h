#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

// The remote branch a local branch tracks. `branch` may itself contain "/".
struct Upstream {
    std::string remote;
    std::string branch;

    // The short name of the remote-tracking ref, e.g. "origin/feature/x".
    std::string refName() const { return remote + "/" + branch; }

    // Reads the abbreviated upstream name git prints for "<branch>@{upstream}":
    // the remote is the text before the first "/", the branch all after it.
    static std::optional<Upstream> parseAbbreviatedName(std::string_view output);

    friend bool operator==(const Upstream&, const Upstream&) = default;
};

}  // namespace kelvane

template <>
struct std::hash<kelvane::Upstream> {
    std::size_t operator()(const kelvane::Upstream& upstream) const noexcept {
        return std::hash<std::string>{}(upstream.remote) * 31 + std::hash<std::string>{}(upstream.branch);
    }
};
