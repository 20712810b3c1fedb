#include <base/WholeFile.h>

#include <base/FileDescriptor.h>
#include <base/NotARegularFileError.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

namespace base {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const fs::path& location, int error) {
    throw fs::filesystem_error("cannot read", location, std::error_code(error, std::generic_category()));
}

// The regular file at `location`, opened so that nothing blocks and no link is
// followed unless allowed; none when nothing is there.
std::optional<FileDescriptor> openRegular(const fs::path& location, WholeFile::Link link, struct stat& info) {
    const bool refuseLink = link == WholeFile::Link::refuse;
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (refuseLink ? O_NOFOLLOW : 0);
    FileDescriptor file(::open(location.c_str(), flags));
    if (!file) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return std::nullopt;
        if (error == ELOOP && refuseLink) throw NotARegularFileError(location, error);
        fail(location, error);
    }
    if (::fstat(file.get(), &info) != 0) fail(location, errno);
    if (!S_ISREG(info.st_mode)) throw NotARegularFileError(location, EINVAL);
    return file;
}

// Up to `size` bytes at `into`; 0 at the end.
std::size_t readSome(const FileDescriptor& file, const fs::path& location, char* into, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(file.get(), into, size);
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno != EINTR) fail(location, errno);
    }
}

[[noreturn]] void failTooLarge(const fs::path& location) {
    throw fs::filesystem_error("too large to read", location, std::make_error_code(std::errc::file_too_large));
}

}  // namespace

std::optional<WholeFile> WholeFile::read(const fs::path& location, Link link, std::uint64_t sizeLimit) {
    WholeFile contents;
    const auto file = openRegular(location, link, contents.info);
    if (!file) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(contents.info.st_size);
    if (size > sizeLimit) failTooLarge(location);
    // One more byte than the size says, so that the usual file ends in one read
    // and the read that finds its end; a file that grew meanwhile still ends whole.
    std::string& bytes = contents.bytes;
    bytes.resize(static_cast<std::size_t>(size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > sizeLimit) failTooLarge(location);
            bytes.resize(bytes.size() * 2);
        }
        const std::size_t count = readSome(*file, location, bytes.data() + filled, bytes.size() - filled);
        if (count == 0) break;
        filled += count;
    }
    if (filled > sizeLimit) failTooLarge(location);
    bytes.resize(filled);
    return contents;
}

bool WholeFile::readInPieces(const fs::path& location, Link link, const std::function<bool(std::string_view)>& piece) {
    struct stat info {};
    const auto file = openRegular(location, link, info);
    if (!file) return false;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const std::size_t count = readSome(*file, location, buffer.data(), buffer.size());
        if (count == 0 || !piece(std::string_view(buffer.data(), count))) return true;
    }
}

}  // namespace base
