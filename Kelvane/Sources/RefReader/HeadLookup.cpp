/*
 * Finds what HEAD points to by reading the files of the git directory, without starting git.
 * resolvedHead tries HEAD itself, then the loose ref file, then packed-refs. It returns an object
 * id, or "unborn " and the ref name when the branch has no commit yet. An empty optional means the
 * files could not settle the answer, not that HEAD is missing.
 */
#include "RefReader/HeadLookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace kelvane {

namespace {

namespace fs = std::filesystem;

// Only `missing` lets the lookup go on to the next place. Taking an unreadable loose ref for a
// missing one could return an outdated id from packed-refs.
enum class Read { ok, missing, failed };

// One read of the size the file has: packed-refs runs to megabytes, and
// this is read before every staged diff.
Read readFile(const fs::path& file, std::string& contents) {
    contents.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // ENOTDIR means a parent in the path is a file, as when refs/heads/a exists and refs/heads/a/b
    // is sought.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? Read::missing : Read::failed;
    struct stat info {};
    Read result = Read::failed;
    if (::fstat(fd, &info) == 0) {
        result = Read::ok;
        std::size_t filled = 0;
        // The extra byte leaves room for the read that finds the end: a 41-byte file gets 42
        // bytes, the first read fills 41 and the next returns 0 without growing the buffer.
        contents.resize(static_cast<std::size_t>(info.st_size) + 1);
        while (true) {
            // Reached when the file holds more than fstat reported, for instance because it grew
            // meanwhile.
            if (filled == contents.size()) contents.resize(contents.size() * 2);
            const ssize_t got = ::read(fd, contents.data() + filled, contents.size() - filled);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) result = Read::failed;  // a folder among them
            if (got <= 0) break;
            filled += static_cast<std::size_t>(got);
        }
        contents.resize(filled);
    }
    ::close(fd);
    return result;
}

// 40 digits for SHA-1 or 64 for SHA-256, in lower case as git writes them.
bool isObjectId(std::string_view text) {
    if (text.size() != 40 && text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string_view firstLine(std::string_view text) {
    const auto end = text.find('\n');
    return end == std::string_view::npos ? text : text.substr(0, end);
}

}  // namespace

std::optional<std::string> HeadLookup::resolvedHead(const fs::path& gitDirectory) {
    std::error_code error;
    // A linked worktree keeps its branches in another directory, and a reftable repository does
    // not keep them in ref files, so neither can be answered here.
    if (fs::exists(gitDirectory / "commondir", error) || error) return std::nullopt;
    if (fs::exists(gitDirectory / "reftable", error) || error) return std::nullopt;
    std::string head;
    if (readFile(gitDirectory / "HEAD", head) != Read::ok) return std::nullopt;
    std::string_view line = firstLine(head);
    if (isObjectId(line)) return std::string(line);
    if (!line.starts_with("ref: refs/")) return std::nullopt;
    // Drops the five characters of "ref: ", so "ref: refs/heads/main" gives "refs/heads/main".
    const std::string ref(line.substr(5));
    if (ref.find("..") != std::string::npos) return std::nullopt;

    std::string loose;
    // The loose file comes first because git lets it override an entry of the same name in
    // packed-refs.
    switch (readFile(gitDirectory / ref, loose)) {
        case Read::ok: {
            std::string_view id = firstLine(loose);
            if (isObjectId(id)) return std::string(id);
            return std::nullopt;  // another symbolic ref, or damaged
        }
        case Read::failed: return std::nullopt;
        case Read::missing: break;
    }
    std::string packed;
    switch (readFile(gitDirectory / "packed-refs", packed)) {
        case Read::failed: return std::nullopt;
        case Read::missing: return "unborn " + ref;
        case Read::ok: break;
    }
    std::string_view rest = packed;
    while (!rest.empty()) {
        std::string_view entry = firstLine(rest);
        // The last line may lack its line break, and then entry.size() + 1 would go past the end.
        rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
        const auto space = entry.find(' ');
        // Skips the header and the peeled ids of tags. A blank line has no space, so front() is
        // never called on an empty entry.
        if (space == std::string_view::npos || entry.front() == '#' || entry.front() == '^') continue;
        if (entry.substr(space + 1) == ref && isObjectId(entry.substr(0, space))) {
            return std::string(entry.substr(0, space));
        }
    }
    return "unborn " + ref;
}

}  // namespace kelvane
