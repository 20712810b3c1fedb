#pragma once

#include <kelvane/Models/Author.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// One commit as git's log record format describes it (CommitRecordReader
// reads the records). Commits are identified by their hash alone: two values
// with the same id are equal whatever else differs.
struct Commit {
    std::string id;
    std::string title;
    // The message without its subject. A commit of the history list carries
    // only the first body line; a single-commit read carries all of it.
    std::string body;
    Author author;
    Author committer;
    // First parent first; empty for a root commit.
    std::vector<std::string> parents;
    std::string tree;

    bool isMerge() const { return parents.size() > 1; }

    friend bool operator==(const Commit& lhs, const Commit& rhs) { return lhs.id == rhs.id; }
};

}  // namespace kelvane

template <>
struct std::hash<kelvane::Commit> {
    std::size_t operator()(const kelvane::Commit& commit) const noexcept {
        return std::hash<std::string>{}(commit.id);
    }
};
