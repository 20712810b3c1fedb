/*
 * Ties a file on disk to one owner through path_: a non-empty path is deleted with the object, an
 * empty one means nothing is owned, so each move or hand-over ends by clearing it.
 */
#include <wirehaul/Service/DownloadedFile.h>

#include <system_error>

namespace wirehaul {

DownloadedFile::~DownloadedFile() {
    if (!path_.empty()) {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

DownloadedFile::DownloadedFile(DownloadedFile&& other) noexcept : path_(std::move(other.path_)) {
    // A moved-from path has an unspecified value; uncleared, it could make both objects delete the
    // file.
    other.path_.clear();
}

DownloadedFile& DownloadedFile::operator=(DownloadedFile&& other) noexcept {
    if (this != &other) {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

std::filesystem::path DownloadedFile::release() {
    auto taken = std::move(path_);
    path_.clear();
    return taken;
}

std::filesystem::path DownloadedFile::moveTo(const std::filesystem::path& destination) {
    std::error_code error;
    std::filesystem::rename(path_, destination, error);
    if (error) {
        // Another file system: copy, then drop the temporary file.
        std::filesystem::copy_file(path_, destination, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(path_, error);
    }
    // Reached only on success: if the copy throws, path_ still owns the file.
    path_.clear();
    return destination;
}

}  // namespace wirehaul
