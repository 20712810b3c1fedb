/*
 * Hashes a cache key from the index of its variant case and that case's payload, so equal keys
 * hash alike, as unordered containers require.
 */
#include <kelvane/ObjectCache/CacheKey.h>

namespace kelvane {

namespace {

// The result depends on the order of the calls, so a hunk key's fields must be mixed in a fixed
// order.
std::size_t combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

std::size_t CacheKey::hashValue() const {
    // Refs, Head and Stashes carry no payload, so their index (1, 2 or 3) is the whole hash.
    std::size_t seed = value_.index();
    std::visit(
        [&seed](const auto& key) {
            using Case = std::decay_t<decltype(key)>;
            // A new case with a payload needs its own branch; without one it still compiles, but
            // all its keys collide.
            if constexpr (std::is_same_v<Case, Commit>) {
                seed = combine(seed, std::hash<std::string>{}(key.hash));
            } else if constexpr (std::is_same_v<Case, IndexSnapshot>) {
                // Consistent with path equality, which compares element by element.
                seed = combine(seed, std::filesystem::hash_value(key.url));
            } else if constexpr (std::is_same_v<Case, FileDiff>) {
                seed = combine(seed, std::hash<std::string>{}(key.commitId));
                seed = combine(seed, std::hash<std::string>{}(key.path));
                seed = combine(seed, std::hash<std::optional<std::string>>{}(key.previousPath));
            }
        },
        value_);
    return seed;
}

}  // namespace kelvane
