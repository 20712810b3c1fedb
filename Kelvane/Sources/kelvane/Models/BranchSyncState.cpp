/*
 * Turns git's branch listing into a map from local branch name to its upstream and its distance
 * from it. Each line passes a row of filters, and one that fails any of them is skipped without
 * stopping the rest. Lines that remain hand their last field to parseTrack for the two counts.
 */
#include <kelvane/Models/BranchSyncState.h>

#include <kelvane/Extensions/DecimalInteger.h>
#include <kelvane/Extensions/StringExtensions.h>

#include <vector>

namespace kelvane {

namespace {

constexpr std::string_view headsPrefix = "refs/heads/";

}  // namespace

std::unordered_map<std::string, BranchSyncState> BranchSyncState::parse(std::string_view output) {
    std::unordered_map<std::string, BranchSyncState> states;
    for (std::string_view line : splitDroppingEmpty(output, '\n')) {
        auto fields = splitKeepingEmpty(line, '\0', 4);
        if (fields.size() < 4) continue;
        std::string_view refName = fields[0], remote = fields[1], upstreamRef = fields[2], track = fields[3];
        // git writes "." as the remote when the upstream is a branch of the same repository.
        if (!refName.starts_with(headsPrefix) || remote.empty() || remote == ".") continue;
        if (track.find("gone") != std::string_view::npos) continue;
        // The closing slash keeps remote "origin" from matching "refs/remotes/origin2/main".
        std::string remotePrefix = "refs/remotes/" + std::string(remote) + "/";
        if (!upstreamRef.starts_with(remotePrefix)) continue;
        std::string_view branch = upstreamRef.substr(remotePrefix.size());
        if (branch.empty()) continue;
        states.insert_or_assign(std::string(refName.substr(headsPrefix.size())),
                                BranchSyncState{Upstream{std::string(remote), std::string(branch)}, parseTrack(track)});
    }
    return states;
}

AheadBehind BranchSyncState::parseTrack(std::string_view track) {
    auto isTrimmed = [](char c) { return c == '[' || c == ']' || c == ' '; };
    while (!track.empty() && isTrimmed(track.front())) track.remove_prefix(1);
    while (!track.empty() && isTrimmed(track.back())) track.remove_suffix(1);
    AheadBehind counts;
    // "ahead 2, behind 3" splits into "ahead 2" and " behind 3"; dropping empty words removes the
    // space after the comma. A side not mentioned stays 0, so "[behind 3]" gives (0, 3).
    for (std::string_view piece : splitDroppingEmpty(track, ',')) {
        auto words = splitDroppingEmpty(piece, ' ');
        if (words.size() != 2) continue;
        auto count = parseDecimalInteger(words[1]);
        if (!count) continue;
        if (words[0] == "ahead") counts.ahead = *count;
        if (words[0] == "behind") counts.behind = *count;
    }
    return counts;
}

}  // namespace kelvane
