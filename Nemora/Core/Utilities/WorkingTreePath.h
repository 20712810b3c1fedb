#pragma once

#include <filesystem>
#include <string>

namespace nemora {

// The file of a working tree at a path relative to its root, as git reports
// paths. Throws std::invalid_argument for a path that is empty, absolute or
// climbs out of the root through "..", so that no path handed in can make a
// write or a removal land outside the repository.
std::filesystem::path workingTreeFile(const std::filesystem::path& root, const std::string& relativePath);

}  // namespace nemora
