/*
 * Creates a repository with diverging main and feature branches and merges them, leaving the
 * conflict unresolved in index and working tree.
 */
#include "Support/StoppedConflictMerge.h"

#include "Support/ConflictFunctions.h"
#include "Support/GitProcess.h"

#include <fstream>
#include <stdexcept>

namespace kelvane::bench {

StoppedConflictMerge::StoppedConflictMerge() : root(scratch.newRepository("repo")) {
    using Version = ConflictFunctions::Version;
    const auto commit = [&](Version version, const std::string& message) {
        // The temporary stream closes at the end of this statement, so the text is on file before
        // git add reads it.
        std::ofstream(root / path, std::ios::binary) << ConflictFunctions::text(version);
        git(root, {"add", "--", path});
        git(root, {"commit", "-q", "-m", message});
    };
    commit(Version::base, "base");
    git(root, {"checkout", "-q", "-b", "feature"});
    commit(Version::theirs, "theirs");
    git(root, {"checkout", "-q", "main"});
    commit(Version::ours, "ours");
    const auto merge = runGitDirectly({"merge", "feature"}, root);
    // A merge can fail for other reasons; unmerged index entries confirm a conflict.
    if (merge.exitCode == 0 || git(root, {"ls-files", "-u"}).empty()) {
        throw std::runtime_error("the merge did not stop on the conflict");
    }
}

}  // namespace kelvane::bench
