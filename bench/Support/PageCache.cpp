/*
 * Walks a folder recursively and gives the kernel a drop-from-cache hint for each regular file it
 * can open, skipping those that fail to open.
 */
#include "PageCache.h"

#include <fcntl.h>
#include <unistd.h>

namespace kelvane::bench {

void evictFilesUnder(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

}  // namespace kelvane::bench
