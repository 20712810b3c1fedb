#pragma once

#include <kelvane/GitCommand/GitCommandable.h>

#include <filesystem>
#include <map>
#include <string>

namespace kelvane {

// New path to previous path of every rename git finds between HEAD and the
// index (`staged`) or between the index and the working tree: what the file
// operations need to move both halves of a rename, for the price of one diff
// of names rather than a whole status. Throws workingTreeStatusFailed when
// git fails.
std::map<std::string, std::string> renamedPaths(GitCommandable& runner, bool staged);

// False only when the index file cannot hold an intent-to-add entry: git
// writes version 2 unless some entry has extended flags, and an entry added
// with intent is the only way a rename between the index and the working
// tree can arise. The diff that finds such renames stats every file, so a
// file's staging skips it when this is false. True when unsure.
bool indexMayHoldIntentToAdd(const std::filesystem::path& indexFile);

// True only when HEAD holds `path` as other than a folder (a file, symbolic
// link or submodule). Such a path is never where a staged rename ends: git
// pairs only paths the index added with paths it deleted. Two lookups in
// HEAD's trees, side by side, cost a small part of the diff that finds
// staged renames, which compares the whole index with HEAD. False when
// unsure (no HEAD, any failure but git's "no such revision").
bool headHoldsNonFolderAt(GitCommandable& runner, const std::string& path);

}  // namespace kelvane
