#pragma once

#include <kelvane/Models/Author.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// One commit as git's log record format describes it. Commits are identified
// by their hash alone: two values with the same id are equal whatever else differs.
struct Commit {
    std::string id;
    std::string title;
    // The message without its subject. A commit from the log stream carries
    // only the first body line; a single-commit read carries all of it.
    std::string body;
    Author author;
    Author committer;
    // First parent first; empty for a root commit.
    std::vector<std::string> parents;
    std::string tree;

    bool isMerge() const { return parents.size() > 1; }

    // Builds a commit from one NUL-separated record of eleven fields (hash,
    // parents, tree, author name, e-mail, time, committer name, e-mail, time,
    // subject, body). Fields are taken untrimmed, extra fields are ignored and
    // a time that is not a number reads as the epoch. Throws
    // GitError::nothingToCommit when the record has fewer than eleven fields.
    static Commit parse(std::string_view record);

    // The same without the exception: nothing for a record of fewer than
    // eleven fields. For readers that skip such records by the thousand.
    static std::optional<Commit> tryParse(std::string_view record);

    friend bool operator==(const Commit& lhs, const Commit& rhs) { return lhs.id == rhs.id; }
};

}  // namespace kelvane

template <>
struct std::hash<kelvane::Commit> {
    std::size_t operator()(const kelvane::Commit& commit) const noexcept {
        return std::hash<std::string>{}(commit.id);
    }
};
