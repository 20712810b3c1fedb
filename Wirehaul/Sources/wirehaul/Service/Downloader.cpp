#include <wirehaul/Service/Downloader.h>

#include <wirehaul/HTTP/CurlTransfer.h>
#include <wirehaul/HTTP/StatusCode.h>
#include <wirehaul/Service/NetworkError.h>
#include <wirehaul/Service/LinkedCancellation.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace wirehaul::Network {

namespace {
constexpr std::size_t kErrorBodyLimit = 1 << 20;

struct TemporaryFile {
    std::filesystem::path path;
    std::FILE* file = nullptr;

    TemporaryFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "wirehaul-download-XXXXXX").string();
        int fd = mkstemp(pattern.data());
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot create a temporary file");
        file = fdopen(fd, "wb");
        if (!file) {
            int error = errno;
            close(fd);
            std::filesystem::remove(pattern);
            throw std::system_error(error, std::generic_category(), "cannot open a temporary file");
        }
        path = pattern;
    }
    ~TemporaryFile() {
        closeFile();
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }
    bool closeFile() {
        if (!file) return true;
        bool ok = std::fclose(file) == 0;
        file = nullptr;
        return ok;
    }
    std::string readPrefix(std::size_t limit) const {
        std::ifstream in(path, std::ios::binary);
        std::string text;
        text.resize(limit);
        in.read(text.data(), static_cast<std::streamsize>(limit));
        text.resize(static_cast<std::size_t>(in.gcount()));
        return text;
    }
};
}  // namespace

Downloader::Downloader(std::string url, double timeoutInterval)
    : url_(std::move(url)), timeoutInterval_(timeoutInterval) {}

DownloadedFile Downloader::start(const ProgressHandler& progress, const CancellationToken& token) {
    LinkedCancellation cancellation(token, cancellation_);
    cancellation.token().throwIfCancelled();

    TemporaryFile target;
    URLRequest request;
    request.url = url_;
    request.httpMethod = "get";
    request.timeoutInterval = timeoutInterval_;

    CurlTransfer::Options options;
    options.bodyFile = target.file;
    // Release files are often handed off to another host; no credentials travel.
    options.redirects = CurlTransfer::RedirectPolicy::anyOrigin;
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
    if (!target.closeFile()) throw NetworkError::networkError(URLError(URLError::Code::cannotWriteToFile));
    if (!HTTP::isAccepted(result.response.statusCode)) {
        throw NetworkError::badServerResponse(HTTP::statusCodeOrUnknown(result.response.statusCode),
                                              target.readPrefix(kErrorBodyLimit));
    }
    DownloadedFile file(target.path);
    target.path.clear();
    return file;
}

}  // namespace wirehaul::Network
