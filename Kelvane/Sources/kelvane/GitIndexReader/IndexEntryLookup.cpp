#include <kelvane/GitIndexReader/IndexEntryLookup.h>

#include <base/FileDescriptor.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>

namespace kelvane {

namespace {

constexpr std::size_t headerSize = 12;
constexpr std::size_t statSize = 40;  // ctime, mtime, dev, ino, mode, uid, gid, size
constexpr std::uint16_t extendedFlag = 0x4000;
constexpr std::uint16_t nameMask = 0x0fff;

std::uint32_t bigEndian32(const char* at) {
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

std::uint16_t bigEndian16(const char* at) {
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

// git's variable-length integer of version 4 path compression.
bool readVarint(std::string_view data, std::size_t& at, std::uint64_t& value) {
    if (at >= data.size()) return false;
    auto c = static_cast<unsigned char>(data[at++]);
    value = c & 127u;
    while (c & 128u) {
        if (at >= data.size() || value >= (std::uint64_t{1} << 56)) return false;
        ++value;
        c = static_cast<unsigned char>(data[at++]);
        value = (value << 7) | (c & 127u);
    }
    return true;
}

// Walks every entry with object ids of `idSize` bytes, collecting the
// entries of `path` (of every path, each after its name, when none is
// given). False when the bytes do not read as an index with ids of that
// size, up to and including its extensions and trailing checksum.
bool scan(std::string_view data, std::size_t idSize, std::optional<std::string_view> path, std::string& found) {
    found.clear();
    const std::uint32_t version = bigEndian32(data.data() + 4);
    const std::uint32_t count = bigEndian32(data.data() + 8);
    if (data.size() < headerSize + idSize) return false;
    const std::size_t end = data.size() - idSize;  // the trailing checksum
    std::size_t at = headerSize;
    std::string previous;  // version 4 names are relative to the one before
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t fixed = statSize + idSize + 2;
        if (end - at < fixed) return false;
        const std::uint16_t flags = bigEndian16(data.data() + at + statSize + idSize);
        std::size_t nameAt = at + fixed;
        if (flags & extendedFlag) {
            if (version < 3 || end - nameAt < 2) return false;
            nameAt += 2;
        }
        std::string_view name;
        std::size_t next = 0;
        if (version == 4) {
            std::uint64_t strip = 0;
            std::size_t suffixAt = nameAt;
            if (!readVarint(data.substr(0, end), suffixAt, strip) || strip > previous.size()) return false;
            const std::size_t terminator = data.find('\0', suffixAt);
            if (terminator == std::string_view::npos || terminator >= end) return false;
            previous.resize(previous.size() - strip);
            previous.append(data.substr(suffixAt, terminator - suffixAt));
            name = previous;
            next = terminator + 1;
        } else {
            std::size_t length = flags & nameMask;
            if (length == nameMask) {
                const std::size_t terminator = data.find('\0', nameAt + length);
                if (terminator == std::string_view::npos) return false;
                length = terminator - nameAt;
            }
            // Padded with one to eight NULs to a multiple of eight bytes.
            next = at + ((nameAt - at + length + 8) & ~std::size_t{7});
            if (next > end || nameAt + length >= end || data[nameAt + length] != '\0') return false;
            name = data.substr(nameAt, length);
        }
        if (!path) {
            found.append(name);
            found.push_back('\0');
        }
        if (!path || name == *path) {
            found.append(data.substr(at + statSize - 16, 4));  // mode
            found.append(data.substr(at + statSize, nameAt - (at + statSize)));  // id, flags
        }
        at = next;
    }
    // Extensions, each a signature and a length; a split or sparse index
    // keeps entries elsewhere or folded, so its answer would be incomplete.
    while (at < end) {
        if (end - at < 8) return false;
        const std::string_view signature = data.substr(at, 4);
        if (signature == "link" || signature == "sdir") return false;
        const std::uint32_t size = bigEndian32(data.data() + at + 4);
        if (end - at - 8 < size) return false;
        at += 8 + size;
    }
    return at == end;
}

std::optional<std::string> entriesFound(std::string_view index, std::optional<std::string_view> path) {
    if (index.size() < headerSize || index.substr(0, 4) != "DIRC") return std::nullopt;
    const std::uint32_t version = bigEndian32(index.data() + 4);
    if (version < 2 || version > 4) return std::nullopt;
    std::string found;
    // Nothing in the file names the hash; only one id size reads it whole.
    for (std::size_t idSize : {20u, 32u}) {
        if (scan(index, idSize, path, found)) return found;
    }
    return std::nullopt;
}

std::optional<std::string> entriesInFile(const std::filesystem::path& indexFile, std::optional<std::string_view> path) {
    const base::FileDescriptor fd(::open(indexFile.c_str(), O_RDONLY | O_CLOEXEC));
    // No index yet is an index without entries.
    if (!fd) return !path && errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
    struct stat info {};
    std::optional<std::string> result;
    if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) {
        // Mapped and populated in one call: the index is in the page cache,
        // and a fresh buffer of its size costs a page fault per page.
        const auto size = static_cast<std::size_t>(info.st_size);
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.get(), 0);
        if (mapped != MAP_FAILED) {
            result = entriesFound(std::string_view(static_cast<const char*>(mapped), size), path);
            ::munmap(mapped, size);
        }
    }
    return result;
}

}  // namespace

std::optional<std::string> IndexEntryLookup::entriesIn(std::string_view index, std::string_view path) {
    return entriesFound(index, path);
}

std::optional<std::string> IndexEntryLookup::entriesOf(const std::filesystem::path& indexFile, std::string_view path) {
    return entriesInFile(indexFile, path);
}

std::optional<std::string> IndexEntryLookup::allEntriesOf(const std::filesystem::path& indexFile) {
    return entriesInFile(indexFile, std::nullopt);
}

}  // namespace kelvane
