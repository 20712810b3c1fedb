#pragma once

#include <base/CancellationToken.h>
#include <wirehaul/Service/DownloadedFile.h>

#include <atomic>
#include <functional>
#include <string>

namespace wirehaul::Network {

// Fetches one URL into a temporary file. The service's base URL, headers and
// interceptors play no part.
class Downloader {
public:
    using ProgressHandler = std::function<void(float)>;

    explicit Downloader(std::string url, double timeoutInterval = 60);

    // Blocks until the file is complete. progress gets 0 first, then fractions
    // in [0, 1] on this thread. Throws NetworkError (transport failure, or a
    // status outside 200 to 226 with the answer's body) or base::CancellationError
    // (the token or cancel()); nothing is left behind on failure.
    DownloadedFile start(const ProgressHandler& progress = {},
                         const base::CancellationToken& token = base::CancellationToken::none());

    // Safe from any thread: a running start() ends at once, a later one at once too.
    void cancel() { cancellation_.cancel(); }

    const std::string& url() const { return url_; }
    // The newest fraction reported.
    float progress() const { return progress_.load(); }

private:
    std::string url_;
    double timeoutInterval_;
    base::CancellationToken cancellation_;
    std::atomic<float> progress_{0};
};

}  // namespace wirehaul::Network
