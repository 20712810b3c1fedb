#include <base/AtomicWrite.h>

#include <base/FileChangedError.h>
#include <base/FileDescriptor.h>
#include <base/NotARegularFileError.h>
#include <base/WholeFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

namespace base {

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

// A fresh name beside `location` for a file of its own. Named after it, cut
// so that the name stays within what a folder allows (255 bytes on Linux
// file systems) even for the longest names.
fs::path nameBeside(const fs::path& location) {
    constexpr std::size_t nameLimit = 255;
    constexpr std::size_t decoration = std::string_view(".").size() + 1 + 8 + std::string_view(".tmp").size();
    const std::string stem = location.filename().string().substr(0, nameLimit - decoration);
    return location.parent_path() / ("." + stem + "." + randomSuffix() + ".tmp");
}

// The new file beside the old one until it is renamed over it.
struct TemporaryFile {
    fs::path location;
    FileDescriptor file;
    bool renamed = false;

    ~TemporaryFile() {
        file.reset();
        if (!renamed && !location.empty()) ::unlink(location.c_str());
    }
};

// Whether `location` is a regular file (not followed if a link) holding exactly `expected`.
bool holdsExactly(const fs::path& location, std::string_view expected) {
    try {
        const auto contents = WholeFile::read(location, WholeFile::Link::refuse);
        return contents && contents->bytes == expected;
    } catch (const NotARegularFileError&) {
        return false;
    }
}

// Best effort: makes a rename in the folder durable.
void flushFolder(const fs::path& location) {
    const fs::path folder = location.parent_path().empty() ? fs::path(".") : location.parent_path();
    FileDescriptor handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle) (void)::fsync(handle.get());
}

void writeAll(int fd, std::string_view bytes, const fs::path& location) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            fail(errno, "cannot write", location);
        }
        written += static_cast<std::size_t>(count);
    }
}

void writeAtomically(const fs::path& location, const std::function<void(int)>& fill,
                     std::optional<fs::perms> requestedMode, std::optional<std::string_view> expected) {
    struct stat existing {};
    const bool replacesFile = ::lstat(location.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    std::optional<mode_t> mode;
    if (requestedMode && *requestedMode != fs::perms::unknown) {
        mode = static_cast<mode_t>(*requestedMode) & 07777;
    } else if (replacesFile) {
        mode = existing.st_mode & 07777;
    }

    TemporaryFile temporary;
    for (int attempt = 0; !temporary.file; ++attempt) {
        fs::path candidate = nameBeside(location);
        // 0666 lets the kernel apply the umask, as for any new file.
        FileDescriptor file(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (file) {
            temporary.location = std::move(candidate);
            temporary.file = std::move(file);
        } else if (errno != EEXIST || attempt > 100) {
            fail(errno, "cannot create a file beside", location);
        }
    }

    const int fd = temporary.file.get();
    fill(fd);
    if (replacesFile) {
        // Only root or the owner may hand the file on; otherwise it stays ours.
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            (void)!::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
        }
    }
    // After the owner: a change of owner may clear the set-user and set-group bits.
    if (mode && ::fchmod(fd, *mode) != 0) fail(errno, "cannot set the mode of", location);
    if (::fsync(fd) != 0) fail(errno, "cannot flush", location);
    if (temporary.file.close() != 0) fail(errno, "cannot write", location);
    // As late as can be: the new bytes are ready, only the rename is left.
    if (expected && !holdsExactly(location, *expected)) throw FileChangedError(location);
    if (::rename(temporary.location.c_str(), location.c_str()) != 0) fail(errno, "cannot replace", location);
    temporary.renamed = true;
    flushFolder(location);
}

}  // namespace

void writeFileAtomically(const fs::path& location, std::string_view bytes, std::optional<fs::perms> mode,
                         std::optional<std::string_view> expected) {
    writeAtomically(location, [&](int fd) { writeAll(fd, bytes, location); }, mode, expected);
}

void writeFileAtomically(const fs::path& location, const std::function<void(const ByteSink&)>& fill,
                         std::optional<fs::perms> mode) {
    writeAtomically(
        location, [&](int fd) { fill([&](std::string_view bytes) { writeAll(fd, bytes, location); }); }, mode,
        std::nullopt);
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
            flushFolder(location);
            return;
        }
        if (errno != EEXIST || attempt > 100) fail(errno, "cannot create a link beside", location);
    }
}

}  // namespace base
