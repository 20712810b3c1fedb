#pragma once

#include <optional>
#include <string>

namespace nemora {

// Where one side of a conflicted file comes from, as the editor names it.
class ConflictSideOrigin {
public:
    enum class Case {
        commit,   // a commit, by its short hash, on a branch when known
        stash,    // the stash being applied
        unknown,
    };

    ConflictSideOrigin() = default;
    static ConflictSideOrigin commit(std::string shortHash, std::optional<std::string> branch) {
        return ConflictSideOrigin(Case::commit, std::move(shortHash), std::move(branch));
    }
    static ConflictSideOrigin stash() { return ConflictSideOrigin(Case::stash, {}, std::nullopt); }
    static ConflictSideOrigin unknown() { return ConflictSideOrigin(); }

    Case kind() const { return kind_; }
    // Empty unless a commit.
    const std::string& shortHash() const { return shortHash_; }
    // The branch of a commit; none for the other cases.
    const std::optional<std::string>& branch() const { return branch_; }

    friend bool operator==(const ConflictSideOrigin&, const ConflictSideOrigin&) = default;

private:
    ConflictSideOrigin(Case kind, std::string shortHash, std::optional<std::string> branch)
        : kind_(kind), shortHash_(std::move(shortHash)), branch_(std::move(branch)) {}

    Case kind_ = Case::unknown;
    std::string shortHash_;
    std::optional<std::string> branch_;
};

}  // namespace nemora
