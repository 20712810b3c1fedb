#pragma once

#include "Support/SelfSignedCertificate.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace wirehaul::test {

// A cpp-httplib server on 127.0.0.1 on an ephemeral port, plain or https
// with the given certificate. Register handlers on `server`, then start();
// the destructor releases held handlers and stops.
class LocalServer {
    std::unique_ptr<httplib::Server> owned_;
    std::string scheme_ = "http";

public:
    httplib::Server& server;

    LocalServer() : owned_(std::make_unique<httplib::Server>()), server(*owned_) {}
    explicit LocalServer(const SelfSignedCertificate& certificate)
        : owned_(std::make_unique<httplib::SSLServer>(certificate.certificate(), certificate.key())),
          scheme_("https"),
          server(*owned_) {
        if (!owned_->is_valid()) throw std::runtime_error("cannot set up the https test server");
    }
    ~LocalServer() {
        release();
        if (thread_.joinable()) {
            server.stop();
            thread_.join();
        }
    }

    void start() {
        // Short keep-alive: stopping waits for idle connections to time out.
        server.set_keep_alive_timeout(1);
        port_ = server.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot bind the test server");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        for (int i = 0; i < 500 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    int port() const { return port_; }
    std::string url(const std::string& path = "") const {
        return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
    }

    void record(const httplib::Request& request) {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    std::vector<httplib::Request> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::size_t requestCount() {
        std::lock_guard lock(mutex_);
        return requests_.size();
    }

    // Keeps a handler waiting until the test releases it (at most `limit`).
    void holdUntilReleased(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        released_.wait_for(lock, limit, [this] { return isReleased_; });
    }
    bool isReleased() {
        std::lock_guard lock(mutex_);
        return isReleased_;
    }
    void release() {
        std::lock_guard lock(mutex_);
        isReleased_ = true;
        released_.notify_all();
    }

private:
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool isReleased_ = false;
    std::vector<httplib::Request> requests_;
};

}  // namespace wirehaul::test
