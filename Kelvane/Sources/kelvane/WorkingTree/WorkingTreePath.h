#pragma once

#include <filesystem>
#include <string>

namespace kelvane {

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

// Thrown instead of writing into the working tree through a symbolic link: a
// cloned repository can ship a link to any file of the user's. `what()` is
// the sentence the user sees.
class LinkedPathError : public std::filesystem::filesystem_error {
public:
    LinkedPathError(const std::filesystem::path& location, const std::string& relativePath);
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// The one check before any write or removal in the working tree: returns the
// file at `relativePath` and throws LinkedPathError when the way there passes
// a symbolic link (the file itself included), std::invalid_argument like
// workingTreeFile. Blocks on the file system.
std::filesystem::path writableWorkingTreeFile(const std::filesystem::path& root, const std::string& relativePath);

// The same check for a write that replaces or removes whatever is at
// `relativePath` without following it (an atomic rename, a removal, a link
// put back): only the folders on the way must not be links.
std::filesystem::path replaceableWorkingTreeFile(const std::filesystem::path& root, const std::string& relativePath);

}  // namespace kelvane
