/*
 * Streams the answer to a GET into a new temporary file and returns that file as an owning object.
 * The file belongs to a local guard while the transfer runs, so an exception on the way out
 * deletes it. Only after the status is accepted and the descriptor has closed without error does
 * ownership pass to the DownloadedFile.
 */
#include <wirehaul/Service/Downloader.h>

#include <base/FileDescriptor.h>
#include <wirehaul/HTTP/CurlTransfer.h>
#include <wirehaul/HTTP/StatusCode.h>
#include <wirehaul/Service/NetworkError.h>
#include <wirehaul/Service/LinkedCancellation.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace wirehaul::Network {

namespace {
// 1 MiB: bounds the memory used for an error's body, which has gone to disk like any other answer.
constexpr std::size_t kErrorBodyLimit = 1 << 20;

// The download's file, removed unless handed on. Its descriptor stays open for
// reading back an error's body, so the file is opened once.
struct TemporaryFile {
    std::filesystem::path path;
    base::FileDescriptor file;

    TemporaryFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "wirehaul-download-XXXXXX").string();
        // mkostemp replaces the X's in the string's own buffer, so pattern holds the real file
        // name afterwards.
        file.reset(::mkostemp(pattern.data(), O_CLOEXEC));
        if (!file) throw std::system_error(errno, std::generic_category(), "cannot create a temporary file");
        path = pattern;
    }
    ~TemporaryFile() {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Up to `limit` bytes from the start of what was written.
    std::string readPrefix(std::size_t limit) const {
        // Starts at full size and is cut to what was read. With 300 bytes on disk, the first pread
        // gives 300, the next gives 0 and ends the loop, and the text shrinks to 300. pread takes
        // its own offset, so the position left by writing does not matter. A read error also ends
        // the loop, keeping the bytes so far.
        std::string text(limit, '\0');
        std::size_t filled = 0;
        while (filled < limit) {
            const ssize_t count = ::pread(file.get(), text.data() + filled, limit - filled, static_cast<off_t>(filled));
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            filled += static_cast<std::size_t>(count);
        }
        text.resize(filled);
        return text;
    }
};
}  // namespace

Downloader::Downloader(std::string url, double timeoutInterval)
    : url_(std::move(url)), timeoutInterval_(timeoutInterval) {}

DownloadedFile Downloader::start(const ProgressHandler& progress, const base::CancellationToken& token) {
    // Joins the caller's token with this object's own, so either one stops the transfer.
    LinkedCancellation cancellation(token, cancellation_);
    cancellation.token().throwIfCancelled();

    TemporaryFile target;
    URLRequest request;
    request.url = url_;
    request.httpMethod = "get";
    request.timeoutInterval = timeoutInterval_;

    CurlTransfer::Options options;
    options.bodyDescriptor = target.file.get();
    // Release files are often handed off to another host; no credentials travel.
    options.redirects = CurlTransfer::RedirectPolicy::anyOrigin;
    // Capturing progress by reference is enough because perform runs within this call. The atomic
    // is stored first, so a handler that reads progress() sees the value it was given.
    options.downloadProgress = [this, &progress](float value) {
        progress_.store(value);
        if (progress) progress(value);
    };

    CurlTransfer::Result result;
    try {
        result = CurlTransfer::perform(request, options, cancellation.token());
    } catch (const URLError& error) {
        throw NetworkError::networkError(error);
    }
    // Must come before the close below, since readPrefix needs the open descriptor.
    if (!HTTP::isAccepted(result.response.statusCode)) {
        throw NetworkError::badServerResponse(HTTP::statusCodeOrUnknown(result.response.statusCode),
                                              target.readPrefix(kErrorBodyLimit));
    }
    // A write's last error can show only when the file is closed.
    if (target.file.close() != 0) throw NetworkError::networkError(URLError(URLError::Code::cannotWriteToFile));
    DownloadedFile file(target.path);
    // Cleared only once file holds the path; otherwise the guard would delete the finished
    // download on return.
    target.path.clear();
    return file;
}

}  // namespace wirehaul::Network
