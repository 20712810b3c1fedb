#pragma once

#include <kelvane/Models/ConflictOperation.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace kelvane {

class ConflictReadable {
public:
    virtual ~ConflictReadable() = default;

    virtual std::unordered_set<std::string> getConflictedFiles() = 0;
    // The paths whose conflict was resolved by staging them (the index's
    // resolve-undo record) and whose staged content is not yet HEAD's: what
    // an abort would lose. Sorted, with git's bytes. Throws GitError.
    virtual std::vector<std::string> resolvedFiles() = 0;
    // The readers below only look at small files of the git directory and never fail.
    virtual std::optional<ConflictOperation> conflictOperation() = 0;
    virtual std::optional<std::string> theirsCommitHash() = 0;
    virtual std::optional<std::string> theirsBranchName() = 0;
    virtual std::optional<std::string> rebaseHeadName() = 0;
    virtual std::optional<std::string> rebaseOnto() = 0;
    virtual std::optional<std::string> rebaseOriginalHead() = 0;
};

}  // namespace kelvane
