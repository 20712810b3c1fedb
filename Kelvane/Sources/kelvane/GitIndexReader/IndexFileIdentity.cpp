/*
 * Boils one stat call down to a value whose equality tells whether a file was replaced or
 * rewritten, and locates a work tree's index through GitRepository.
 */
#include <kelvane/GitIndexReader/IndexFileIdentity.h>

#include <kelvane/GitRepository/GitRepository.h>

#include <sys/stat.h>

#include <cerrno>

namespace kelvane {

std::optional<IndexFileIdentity> IndexFileIdentity::of(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        // ENOTDIR means a parent of the path is not a folder, so the file is just as absent; all
        // missing files share the default identity and compare equal. Any other error gives none.
        if (errno == ENOENT || errno == ENOTDIR) return IndexFileIdentity{};
        return std::nullopt;
    }
    IndexFileIdentity identity;
    identity.exists = true;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::int64_t>(info.st_size);
    identity.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    identity.changedSeconds = static_cast<std::int64_t>(info.st_ctim.tv_sec);
    identity.changedNanoseconds = static_cast<std::int64_t>(info.st_ctim.tv_nsec);
    return identity;
}

std::filesystem::path IndexFileIdentity::indexFileOf(const std::filesystem::path& workTree) {
    return GitRepository::gitDirectory(workTree) / "index";
}

}  // namespace kelvane
