#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace kelvane {

// What a cached value describes. Two keys are equal when they are the same
// case with equal payloads.
class CacheKey {
public:
    // A parsed commit, by its full hash.
    struct Commit { std::string hash; friend bool operator==(const Commit&, const Commit&) = default; };
    // The refs grouped by commit.
    struct Refs { friend bool operator==(const Refs&, const Refs&) = default; };
    // The full hash of HEAD.
    struct Head { friend bool operator==(const Head&, const Head&) = default; };
    // The stash list.
    struct Stashes { friend bool operator==(const Stashes&, const Stashes&) = default; };
    // The parsed index listing of the index file at `url`.
    struct IndexSnapshot { std::filesystem::path url; friend bool operator==(const IndexSnapshot&, const IndexSnapshot&) = default; };
    // The parsed hunks of one file in one commit; a renamed or copied file's
    // diff also depends on the path it came from.
    struct FileDiff {
        std::string commitId;
        std::string path;
        std::optional<std::string> previousPath;
        friend bool operator==(const FileDiff&, const FileDiff&) = default;
    };

    using Value = std::variant<Commit, Refs, Head, Stashes, IndexSnapshot, FileDiff>;

    static CacheKey commit(std::string hash) { return CacheKey(Commit{std::move(hash)}); }
    static CacheKey refs() { return CacheKey(Refs{}); }
    static CacheKey head() { return CacheKey(Head{}); }
    static CacheKey stashes() { return CacheKey(Stashes{}); }
    static CacheKey indexSnapshot(std::filesystem::path url) { return CacheKey(IndexSnapshot{std::move(url)}); }
    static CacheKey fileDiff(std::string commitId, std::string path,
                             std::optional<std::string> previousPath = std::nullopt) {
        return CacheKey(FileDiff{std::move(commitId), std::move(path), std::move(previousPath)});
    }

    template <typename Case, typename = std::enable_if_t<!std::is_same_v<std::decay_t<Case>, CacheKey>>>
    CacheKey(Case value) : value_(std::move(value)) {}

    const Value& value() const { return value_; }
    template <typename Case> bool is() const { return std::holds_alternative<Case>(value_); }
    template <typename Case> const Case* as() const { return std::get_if<Case>(&value_); }

    std::size_t hashValue() const;

    friend bool operator==(const CacheKey&, const CacheKey&) = default;

private:
    Value value_;
};

}  // namespace kelvane

template <>
struct std::hash<kelvane::CacheKey> {
    std::size_t operator()(const kelvane::CacheKey& key) const noexcept { return key.hashValue(); }
};
