#include "Core/Utilities/AtomicWrite.h"

#include "Core/Utilities/Localized.h"
#include "Core/Utilities/PathText.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace nemora {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(int error, const char* what, const fs::path& location) {
    throw fs::filesystem_error(what, location, std::error_code(error, std::generic_category()));
}

std::string randomSuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(8, 'x');
    for (char& c : suffix) c = alphabet[generator() % (sizeof alphabet - 1)];
    return suffix;
}

struct TemporaryFile {
    fs::path location;
    int fd = -1;
    bool renamed = false;

    ~TemporaryFile() {
        if (fd >= 0) ::close(fd);
        if (!renamed && !location.empty()) ::unlink(location.c_str());
    }
};

// A fresh name beside `location` for a file of its own. Named after it, cut
// so that the name stays within what a folder allows (255 bytes on Linux
// file systems) even for the longest names.
fs::path nameBeside(const fs::path& location) {
    constexpr std::size_t nameLimit = 255;
    constexpr std::size_t decoration = std::string_view(".").size() + 1 + 8 + std::string_view(".tmp").size();
    const std::string stem = location.filename().string().substr(0, nameLimit - decoration);
    return location.parent_path() / ("." + stem + "." + randomSuffix() + ".tmp");
}

// Whether `location` is a regular file (not followed if a link) holding exactly `expected`.
bool holdsExactly(const fs::path& location, std::string_view expected) {
    const int fd = ::open(location.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ELOOP) return false;
        fail(errno, "cannot read", location);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) fail(errno, "cannot read", location);
    if (!S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) != expected.size()) return false;
    std::string buffer(65536, '\0');
    std::size_t offset = 0;
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            fail(errno, "cannot read", location);
        }
        if (count == 0) return offset == expected.size();
        const auto size = static_cast<std::size_t>(count);
        if (offset + size > expected.size() || expected.substr(offset, size) != std::string_view(buffer.data(), size)) {
            return false;
        }
        offset += size;
    }
}

}  // namespace

FileChangedError::FileChangedError(const fs::path& location)
    : fs::filesystem_error("changed since it was read", location, std::make_error_code(std::errc::operation_canceled)),
      message_(Localized(QStringLiteral("conflict.error.fileChangedOnDisk"), pathText(location.filename().native()))
                   .toStdString()) {}

void writeFileAtomically(const fs::path& location, std::string_view bytes, std::optional<fs::perms> requestedMode,
                         std::optional<std::string_view> expected) {
    std::optional<mode_t> mode;
    struct stat existing {};
    if (requestedMode && *requestedMode != fs::perms::unknown) {
        mode = static_cast<mode_t>(*requestedMode) & 07777;
    } else if (::lstat(location.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
    }

    TemporaryFile temporary;
    for (int attempt = 0; temporary.fd < 0; ++attempt) {
        fs::path candidate = nameBeside(location);
        // 0666 lets the kernel apply the umask, as for any new file.
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary.location = std::move(candidate);
            temporary.fd = fd;
        } else if (errno != EEXIST || attempt > 100) {
            fail(errno, "cannot create a file beside", location);
        }
    }

    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t count = ::write(temporary.fd, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            fail(errno, "cannot write", location);
        }
        written += static_cast<std::size_t>(count);
    }
    if (mode && ::fchmod(temporary.fd, *mode) != 0) fail(errno, "cannot set the mode of", location);
    if (::fsync(temporary.fd) != 0) fail(errno, "cannot flush", location);
    const int fd = temporary.fd;
    temporary.fd = -1;
    if (::close(fd) != 0) fail(errno, "cannot write", location);
    // As late as can be: the new bytes are ready, only the rename is left.
    if (expected && !holdsExactly(location, *expected)) throw FileChangedError(location);
    if (::rename(temporary.location.c_str(), location.c_str()) != 0) fail(errno, "cannot replace", location);
    temporary.renamed = true;
}

void linkAtomically(const fs::path& location, const std::string& target) {
    for (int attempt = 0;; ++attempt) {
        const fs::path candidate = nameBeside(location);
        if (::symlink(target.c_str(), candidate.c_str()) == 0) {
            if (::rename(candidate.c_str(), location.c_str()) != 0) {
                const int error = errno;
                ::unlink(candidate.c_str());
                fail(error, "cannot replace", location);
            }
            return;
        }
        if (errno != EEXIST || attempt > 100) fail(errno, "cannot create a link beside", location);
    }
}

}  // namespace nemora
