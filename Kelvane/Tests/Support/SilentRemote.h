#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kelvane::testing {

// A remote that accepts and never answers, as a proxy or VPN that swallows
// traffic does: a TCP listener on 127.0.0.1 that keeps every connection open
// and writes nothing. It notes when the other end hangs up, so a test can
// tell that nothing is left waiting on it.
class SilentRemote {
public:
    SilentRemote() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) throw std::runtime_error("socket failed");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 64) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
            ::close(listener_);
            throw std::runtime_error("listening failed");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    ~SilentRemote() {
        const char stop = 's';
        [[maybe_unused]] ssize_t ignored = ::write(stopPipe_[1], &stop, 1);
        thread_.join();
        for (int client : clients_) ::close(client);
        ::close(listener_);
        ::close(stopPipe_[0]);
        ::close(stopPipe_[1]);
    }

    SilentRemote(const SilentRemote&) = delete;
    SilentRemote& operator=(const SilentRemote&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/repo.git"; }

    int accepted() const { return accepted_.load(); }
    // Connections whose other end has not hung up.
    int open() const { return open_.load(); }

    // Waits up to `bound` for `done`; polls, as the events are another process's.
    template <typename Done>
    static bool waitUntil(Done done, std::chrono::milliseconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    void serve() {
        for (;;) {
            std::vector<pollfd> fds{{stopPipe_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (int client : clients_) fds.push_back({client, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;
            if (fds[0].revents) return;
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                // The request is read and dropped; an end of file is a hang-up.
                char buffer[4096];
                const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
                if (count > 0) continue;
                ::close(fds[i].fd);
                std::erase(clients_, fds[i].fd);
                --open_;
            }
            if (fds[1].revents) {
                const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) continue;
                clients_.push_back(client);
                ++accepted_;
                ++open_;
            }
        }
    }

    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::vector<int> clients_;
    std::atomic<int> accepted_{0};
    std::atomic<int> open_{0};
    std::thread thread_;
};

}  // namespace kelvane::testing
