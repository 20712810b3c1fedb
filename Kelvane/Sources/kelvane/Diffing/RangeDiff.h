#pragma once

#include <kelvane/Models/RangeDiffEntry.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvane {

// Compares two runs of commits as git's range-diff does: each commit's
// message and patch become one text, commits with the same patch pair up,
// the rest pair up where changing one into the other costs less than
// dropping one and adding the other (`creationFactor` percent of a patch's
// size), and a pair whose texts differ shows their difference, indented.
// It reads the runs from GitCommand::PatchSeries, taken without text
// conversion: range-diff itself shows each patch through the repository's
// conversion programs, which may hide what changed.
class RangeDiff {
public:
    // git's own default creation factor.
    static constexpr std::int64_t defaultCreationFactor = 60;

    // The entries in git's order: the new run's commits in turn, each old
    // commit without a partner once those before it are shown. Throws
    // GitError::historyFailed for a run that cannot be read.
    static std::vector<RangeDiffEntry> compare(std::string_view oldSeries, std::string_view newSeries,
                                               std::int64_t creationFactor, bool includePatches);
};

}  // namespace kelvane
