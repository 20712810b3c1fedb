#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace nemora::testing {

// A cpp-httplib server on 127.0.0.1 on an ephemeral port, standing in for the
// account backend and the hosting providers. Register handlers on `server`,
// then start(); the destructor releases held handlers and stops.
class StubServer {
public:
    httplib::Server server;

    StubServer() = default;
    ~StubServer() {
        release();
        if (thread_.joinable()) {
            server.stop();
            thread_.join();
        }
    }

    void start() {
        server.set_keep_alive_timeout(1);
        port_ = server.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot bind the stub server");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        for (int i = 0; i < 500 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    void record(const httplib::Request& request) {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        arrived_.notify_all();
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
    std::condition_variable arrived_;
    bool isReleased_ = false;
    std::vector<httplib::Request> requests_;
};

}  // namespace nemora::testing
