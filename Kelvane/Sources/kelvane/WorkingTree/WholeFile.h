#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

namespace kelvane {

// A regular file's bytes and what fstat said of the file they came from, as
// the one whole-file reader gives them.
struct WholeFile {
    // Whether read() follows a symbolic link at the path itself. Refuse where
    // the path lies in a working tree: a cloned repository can ship a link to
    // any file of the user's.
    enum class Link { follow, refuse };

    // Reads the regular file at `location`, opened without blocking (a named
    // pipe put in the file's place would wait for a writer for ever) and read
    // only once fstat says it is a regular file, in one read of the size it
    // has where it can. None when nothing is there (or a folder on the way is
    // missing). Throws NotARegularFileError for a folder, pipe, device, socket
    // or refused link, std::filesystem::filesystem_error for any other failure.
    static std::optional<WholeFile> read(const std::filesystem::path& location, Link link);

    std::string bytes;
    struct stat info {};
};

}  // namespace kelvane
