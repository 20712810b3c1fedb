/*
 * Reads the first twelve bytes of an index file and takes its size from the same open stream,
 * giving nothing unless the signature matches.
 */
#include <kelvane/GitIndexReader/IndexFileHeader.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace kelvane {

namespace {

// Index numbers are big-endian: the bytes 00 00 01 02 give 258 on any host.
std::uint32_t headerWord(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

}  // namespace

std::optional<IndexFileHeader> IndexFileHeader::read(const std::filesystem::path& indexFile) {
    // Opening at the end lets tellg report the size, so the seek back to 0 must come before the
    // header is read.
    std::ifstream in(indexFile, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const auto bytes = static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0));
    in.seekg(0);
    unsigned char header[12] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
    if (std::memcmp(header, "DIRC", 4) != 0) return std::nullopt;
    return IndexFileHeader{headerWord(header + 4), headerWord(header + 8), bytes};
}

}  // namespace kelvane
