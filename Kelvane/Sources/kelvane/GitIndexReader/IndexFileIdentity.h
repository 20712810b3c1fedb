#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kelvane {

// One version of the index file, told apart without reading it: git writes
// the index through a lock file renamed over it (a new inode), and size and
// the nanosecond times catch a writer that rewrites it in place.
struct IndexFileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    // The file's identity now; a missing file is one identity of its own.
    // None when it cannot be told (permissions, I/O), so nothing is trusted.
    static std::optional<IndexFileIdentity> of(const std::filesystem::path& file);

    // The index of the work tree at `workTree`: ".git/index", or the index in
    // the folder a ".git" file names (linked work trees, submodules).
    static std::filesystem::path indexFileOf(const std::filesystem::path& workTree);

    friend bool operator==(const IndexFileIdentity&, const IndexFileIdentity&) = default;
};

}  // namespace kelvane
