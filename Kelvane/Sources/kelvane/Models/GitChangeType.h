#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace kelvane {

// The change of one file. `renamed` carries the previous path (copies are
// reported as renames too); the other cases carry nothing.
class GitChangeType {
public:
    enum class Case { added, modified, deleted, renamed, untracked, conflicted };

    static GitChangeType added() { return GitChangeType(Case::added); }
    static GitChangeType modified() { return GitChangeType(Case::modified); }
    static GitChangeType deleted() { return GitChangeType(Case::deleted); }
    static GitChangeType renamed(std::string from) { return GitChangeType(Case::renamed, std::move(from)); }
    static GitChangeType untracked() { return GitChangeType(Case::untracked); }
    static GitChangeType conflicted() { return GitChangeType(Case::conflicted); }

    Case kind() const { return kind_; }
    bool is(Case c) const { return kind_ == c; }
    // The previous path of a rename; empty for every other case.
    const std::string& renamedFrom() const { return from_; }
    // The path a diff pairs with the file's own: the previous path of a
    // rename or copy; none for every other case.
    std::optional<std::string> previousPath() const;

    friend bool operator==(const GitChangeType&, const GitChangeType&) = default;

private:
    explicit GitChangeType(Case kind, std::string from = {}) : kind_(kind), from_(std::move(from)) {}

    Case kind_;
    std::string from_;
};

// "added", "modified", ... or "renamed(from: <path>)", for messages and test output.
std::string describe(const GitChangeType& change);

}  // namespace kelvane

template <>
struct std::hash<kelvane::GitChangeType> {
    std::size_t operator()(const kelvane::GitChangeType& change) const noexcept {
        return static_cast<std::size_t>(change.kind()) * 1000003u ^ std::hash<std::string>{}(change.renamedFrom());
    }
};
