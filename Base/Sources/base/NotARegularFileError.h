#pragma once

#include <filesystem>

namespace base {

// Thrown by WholeFile::read for what is not a regular file: a folder, a named
// pipe, a device, a socket, or a link it was told to refuse.
class NotARegularFileError : public std::filesystem::filesystem_error {
public:
    NotARegularFileError(const std::filesystem::path& location, int error);
};

}  // namespace base
