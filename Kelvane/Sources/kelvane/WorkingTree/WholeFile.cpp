#include <kelvane/WorkingTree/WholeFile.h>

#include <kelvane/WorkingTree/FileDescriptor.h>
#include <kelvane/WorkingTree/NotARegularFileError.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kelvane {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const fs::path& location, int error) {
    throw fs::filesystem_error("cannot read", location, std::error_code(error, std::generic_category()));
}

}  // namespace

std::optional<WholeFile> WholeFile::read(const fs::path& location, Link link) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (link == Link::refuse ? O_NOFOLLOW : 0);
    FileDescriptor file(::open(location.c_str(), flags));
    if (!file) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return std::nullopt;
        if (error == ELOOP && link == Link::refuse) throw NotARegularFileError(location, error);
        fail(location, error);
    }
    WholeFile contents;
    if (::fstat(file.get(), &contents.info) != 0) fail(location, errno);
    if (!S_ISREG(contents.info.st_mode)) throw NotARegularFileError(location, EINVAL);
    // One more byte than the size says, so that the usual file ends in one read
    // and the read that finds its end; a file that grew meanwhile still ends whole.
    std::string& bytes = contents.bytes;
    bytes.resize(static_cast<std::size_t>(contents.info.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t count = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR) continue;
            fail(location, errno);
        }
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    bytes.resize(filled);
    return contents;
}

}  // namespace kelvane
