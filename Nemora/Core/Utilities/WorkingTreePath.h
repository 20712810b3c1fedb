#pragma once

#include <filesystem>
#include <string>

namespace nemora {

// The file of a working tree at a path relative to its root, as git reports
// paths. Throws std::invalid_argument for a path that is empty, absolute or
// climbs out of the root through "..", so that no path handed in can make a
// write or a removal land outside the repository.
std::filesystem::path workingTreeFile(const std::filesystem::path& root, const std::string& relativePath);

// Whether the way from `root` to the file at `relativePath` passes a symbolic
// link, the file itself included, so that a read or write there would land
// somewhere else. The way ends at the first part that does not exist. Blocks
// on the file system; throws like workingTreeFile for a path outside the root.
bool passesThroughSymlink(const std::filesystem::path& root, const std::string& relativePath);

}  // namespace nemora
