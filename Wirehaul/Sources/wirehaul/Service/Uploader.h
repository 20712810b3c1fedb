#pragma once

#include <base/CancellationToken.h>
#include <wirehaul/HTTP/URLRequest.h>

#include <atomic>
#include <functional>
#include <string>

namespace wirehaul::Network {

// Sends the body of one built request, with progress.
class Uploader {
public:
    using ProgressHandler = std::function<void(float)>;

    // The request keeps its body; data is what gets uploaded.
    Uploader(URLRequest request, std::string data);

    // Blocks until the answer is in and returns its body. progress gets 0
    // first, then fractions in [0, 1]. Throws NetworkError (transport failure,
    // or a status outside 200 to 226 with the answer's body) or base::CancellationError.
    std::string start(const ProgressHandler& progress = {},
                      const base::CancellationToken& token = base::CancellationToken::none());

    void cancel() { cancellation_.cancel(); }

    const URLRequest& request() const { return request_; }
    const std::string& data() const { return data_; }
    float progress() const { return progress_.load(); }

private:
    URLRequest request_;
    std::string data_;
    base::CancellationToken cancellation_;
    std::atomic<float> progress_{0};
};

}  // namespace wirehaul::Network
