#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace kelvane {

// The fixed start of an index file (signature, version, entry count) and the
// file's size: enough to size a listing of it or to rule out entry kinds a
// version cannot hold, without reading the entries.
struct IndexFileHeader {
    std::uint32_t version = 0;
    std::uint32_t entryCount = 0;
    std::size_t fileBytes = 0;

    // None when the file is missing, short or not an index.
    static std::optional<IndexFileHeader> read(const std::filesystem::path& indexFile);
};

}  // namespace kelvane
