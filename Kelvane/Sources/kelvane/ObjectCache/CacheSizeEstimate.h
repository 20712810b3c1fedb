#pragma once

#include <kelvane/Diffing/DiffHunk.h>
#include <kelvane/Models/Commit.h>
#include <kelvane/Models/GitRef.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Estimated sizes of cached values, in units rather than bytes: characters
// (grapheme clusters) of cached text plus fixed amounts per value. The cache
// finds these by argument-dependent lookup, so a model type gets its own
// estimate by declaring `std::int64_t estimatedCacheSize(const Model&)` in its
// own namespace `kelvane` header (or here); types without one count as
// `defaultEstimatedCacheSize`.
namespace kelvane {

inline constexpr std::int64_t defaultEstimatedCacheSize = 500;

// The number of user-perceived characters.
std::int64_t estimatedCacheSize(std::string_view text);

// The characters of all keys and all values.
std::int64_t estimatedCacheSize(const std::map<std::string, std::string>& map);
std::int64_t estimatedCacheSize(const std::unordered_map<std::string, std::string>& map);

// 100 per ref.
std::int64_t estimatedCacheSize(const std::vector<GitRef>& refs);

// The characters of title and body plus 200.
std::int64_t estimatedCacheSize(const Commit& commit);

// Per hunk 100 plus the characters of every segment of every line.
std::int64_t estimatedCacheSize(const std::vector<DiffHunk>& hunks);

// The estimate of `hunkCount` hunks whose line texts hold `lineCodePoints`
// code points (codePointCount of each text).
std::int64_t estimatedDiffCacheSize(std::size_t hunkCount, std::size_t lineCodePoints);

}  // namespace kelvane
