#pragma once

#include "Models/GitRef.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelvane {

// Refs grouped by the commit they point at. Commits keep the order in which
// they were first added, and the refs of each commit keep theirs.
class RefsByCommit {
public:
    using Entry = std::pair<std::string, std::vector<GitRef>>;

    // Adds `ref` to the refs of `commit`, creating that commit's entry at the end.
    void append(const std::string& commit, GitRef ref);

    // The refs at `commit`, or null when none point there.
    const std::vector<GitRef>* find(std::string_view commit) const;
    bool contains(std::string_view commit) const { return find(commit) != nullptr; }

    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }
    std::vector<std::string> commits() const;
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    friend bool operator==(const RefsByCommit& a, const RefsByCommit& b) { return a.entries_ == b.entries_; }

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };

    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> positions_;
};

}  // namespace kelvane
