#pragma once

#include <filesystem>

namespace wirehaul {

// A downloaded file in the temporary folder. The package owns it, and deletes
// it on destruction, until the caller takes it with release() or moveTo().
class DownloadedFile {
public:
    explicit DownloadedFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~DownloadedFile();
    DownloadedFile(DownloadedFile&& other) noexcept;
    DownloadedFile& operator=(DownloadedFile&& other) noexcept;
    DownloadedFile(const DownloadedFile&) = delete;
    DownloadedFile& operator=(const DownloadedFile&) = delete;

    // Empty once taken.
    const std::filesystem::path& path() const { return path_; }
    // Hands the file to the caller, who deletes it when done.
    std::filesystem::path release();
    // Moves the file to the destination (replacing a file there) and hands it
    // over; throws std::filesystem::filesystem_error and keeps the file on failure.
    std::filesystem::path moveTo(const std::filesystem::path& destination);

private:
    std::filesystem::path path_;
};

}  // namespace wirehaul
