#pragma once

#include <kelvane/GitIndexReader/FileMode.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace kelvane {

// One entry of the index. The listing git gives carries no file statistics,
// so entries read from it have zero statistics and times at the Unix epoch.
struct IndexEntry {
    std::string path;
    std::string sha1;  // the object id as git printed it
    std::uint32_t size = 0;
    std::chrono::system_clock::time_point mtime{};
    std::uint32_t mtimeNSec = 0;
    std::chrono::system_clock::time_point ctime{};
    std::uint32_t ctimeNSec = 0;
    std::uint32_t dev = 0;
    std::uint32_t ino = 0;
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    FileMode fileMode = FileMode::regular;

    friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};

}  // namespace kelvane
