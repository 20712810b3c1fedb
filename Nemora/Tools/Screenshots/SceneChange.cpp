/*
 * Chooses one changed file for a diff scene and prints its patch, running git through the fixture.
 * SceneChange::of() tries changedPaths() first and lists the files of HEAD only when that is
 * empty. The choice is kept in `commit`, which patch() reads to decide between a diff against HEAD
 * and one against the commit's parent. The listings are asked for with -z, so paths arrive
 * unquoted and records() can split them at NUL.
 */
#include "Tools/Screenshots/SceneChange.h"

#include "Support/Fixtures/FixtureRepository.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace nemora {

namespace {

constexpr std::string_view preferred = "src/app.c";

// The records of a NUL-separated listing.
std::vector<std::string> records(const std::string& listing) {
    std::vector<std::string> found;
    std::string::size_type start = 0;
    while (start < listing.size()) {
        // A last record without its NUL still counts: find() gives npos, which becomes the
        // listing's size.
        const auto end = std::min(listing.find('\0', start), listing.size());
        if (end > start) found.push_back(listing.substr(start, end - start));
        start = end + 1;
    }
    return found;
}

// Tracked paths changed against HEAD without a conflict, in git's order.
std::vector<std::string> changedPaths(const fixtures::FixtureRepository& fixture) {
    std::vector<std::string> paths;
    const std::vector<std::string> entries =
        records(fixture.git({"status", "--porcelain=v1", "-z", "--untracked-files=no"}));
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const std::string& entry = entries[index];
        // An entry is two status letters, a space and the path, so " M a" is the shortest and the
        // path starts at offset 3.
        if (entry.size() < 4) continue;
        const std::string_view state = std::string_view(entry).substr(0, 2);
        // A rename or copy is followed by a record of its source, without a status.
        if (state[0] == 'R' || state[0] == 'C') ++index;
        const bool modified = state.find('M') != std::string_view::npos;
        const bool unmerged = state.find('U') != std::string_view::npos || state == "AA" || state == "DD";
        if (modified && !unmerged) paths.push_back(entry.substr(3));
    }
    return paths;
}

}  // namespace

SceneChange SceneChange::of(const fixtures::FixtureRepository& fixture) {
    const std::vector<std::string> changed = changedPaths(fixture);
    if (!changed.empty()) {
        const auto chosen = std::find(changed.begin(), changed.end(), preferred);
        return {chosen == changed.end() ? changed.front() : *chosen, std::nullopt};
    }
    const std::string head = fixture.git({"rev-parse", "--verify", "HEAD"});
    // --no-commit-id keeps the hash out of the records, where it would come first, and --root
    // lists files for a commit without a parent too.
    const std::vector<std::string> files =
        records(fixture.git({"diff-tree", "-r", "-z", "--no-commit-id", "--name-only", "--first-parent", "--root", "HEAD"}));
    if (files.empty()) throw std::runtime_error("the repository has no change to show");
    // The hash is cut at the newline rev-parse prints, since patch() appends "^" to it.
    return {files.front(), head.substr(0, head.find('\n'))};
}

std::string SceneChange::patch(const fixtures::FixtureRepository& fixture) const {
    if (!commit) return fixture.git({"diff", "--no-color", "HEAD", "--", path});
    return fixture.git({"diff", "--no-color", *commit + "^", *commit, "--", path});
}

}  // namespace nemora
