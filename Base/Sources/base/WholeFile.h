#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// A regular file's bytes and what fstat said of the file they came from, as
// the one whole-file reader gives them.
struct WholeFile {
    // Whether read() follows a symbolic link at the path itself. Refuse where
    // the path lies in a working tree: a cloned repository can ship a link to
    // any file of the user's.
    enum class Link { follow, refuse };

    static constexpr std::uint64_t noLimit = std::numeric_limits<std::uint64_t>::max();

    // Reads the regular file at `location`, opened without blocking (a named
    // pipe put in the file's place would wait for a writer for ever) and read
    // only once fstat says it is a regular file, in one read of the size it
    // has where it can. None when nothing is there (or a folder on the way is
    // missing). Throws NotARegularFileError for a folder, pipe, device, socket
    // or refused link (its code then says too many link levels),
    // std::filesystem::filesystem_error with std::errc::file_too_large for a
    // file over `sizeLimit` (by its size, or grown past it while read), and
    // std::filesystem::filesystem_error for any other failure.
    static std::optional<WholeFile> read(const std::filesystem::path& location, Link link,
                                         std::uint64_t sizeLimit = noLimit);

    // Opens the file as read() does and hands its bytes to `piece` in order, a
    // bounded piece at a time, until the end or until `piece` returns false:
    // for a file that need not sit in memory whole. False when nothing is
    // there; throws as read() does.
    static bool readInPieces(const std::filesystem::path& location, Link link,
                             const std::function<bool(std::string_view)>& piece);

    std::string bytes;
    struct stat info {};
};

}  // namespace base
