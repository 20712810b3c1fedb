#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

namespace kelvane {

// Whether readWholeFile follows a symbolic link at the path itself. Refuse
// where the path lies in a working tree: a cloned repository can ship a link
// to any file of the user's.
enum class LinkAtPath { follow, refuse };

// A regular file's bytes and what fstat said of the file they came from.
struct FileContents {
    std::string bytes;
    struct stat info {};
};

// Thrown by readWholeFile for what is not a regular file: a folder, a named
// pipe, a device, a socket, or a link it was told to refuse.
class NotARegularFileError : public std::filesystem::filesystem_error {
public:
    NotARegularFileError(const std::filesystem::path& location, int error);
};

// The one whole-file reader. Reads the regular file at `location`, opened
// without blocking (a named pipe put in the file's place would wait for a
// writer for ever) and read only once fstat says it is a regular file, in
// one read of the size it has where it can. None when nothing is there (or a
// folder on the way is missing). Throws NotARegularFileError, or
// std::filesystem::filesystem_error for any other failure.
std::optional<FileContents> readWholeFile(const std::filesystem::path& location, LinkAtPath link);

}  // namespace kelvane
