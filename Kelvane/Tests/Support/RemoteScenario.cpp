/*
 * Helps tests act on a remote, with extra clones, a rewritten address and a local HTTP server that
 * answers 401. The server's constructor opens the listening socket and the stop pipe, then starts
 * a thread in serve(), which handles one connection at a time. The destructor writes to the pipe
 * to end that loop and joins the thread. requests_ is atomic because a test may read it while the
 * thread counts.
 */
#include "Support/RemoteScenario.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kelvane::testing {

namespace fs = std::filesystem;

fs::path cloneBeside(const GitFixture& fixture, const fs::path& bare, const std::string& name) {
    const fs::path folder = fixture.root() / name;
    ProcessOutput result = fixture.gitIn(fixture.root(), {"clone", "-q", bare.string(), folder.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return folder;
}

std::string gitOKIn(const GitFixture& fixture, const fs::path& folder, const std::vector<std::string>& args) {
    ProcessOutput result = fixture.gitIn(folder, args);
    if (result.exitCode != 0) {
        std::string joined;
        for (const auto& a : args) joined += " " + a;
        ADD_FAILURE() << "git" << joined << " exited " << result.exitCode << ": " << result.err;
    }
    return result.out;
}

void redirectGitHubTo(const GitFixture& fixture, const fs::path& bare) {
    fixture.gitOK({"config", "--global", "url." + bare.string() + ".insteadOf", "https://github.com/owner/repo"});
}

UnauthorizedHttpServer::UnauthorizedHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back for port().
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        throw std::runtime_error("listening failed");
    }
    port_ = ntohs(address.sin_port);
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        ::close(listener_);
        throw std::runtime_error("pipe failed");
    }
    // Started last, since serve() uses listener_ and stopPipe_ at once.
    thread_ = std::thread([this] { serve(); });
}

UnauthorizedHttpServer::~UnauthorizedHttpServer() {
    const char stop = 's';
    // The byte wakes the poll in serve(). The join has to come before the closes, as the thread
    // uses these descriptors until it returns.
    [[maybe_unused]] ssize_t ignored = ::write(stopPipe_[1], &stop, 1);
    thread_.join();
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

void UnauthorizedHttpServer::serve() {
    static const std::string response =
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"test\"\r\n"
        "Content-Length: 0\r\nConnection: close\r\n\r\n";
    for (;;) {
        pollfd fds[2] = {{stopPipe_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[0].revents) return;
        if (!fds[1].revents) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Read the request head, then answer and hang up.
        std::string request;
        char buffer[4096];
        // The blank line may arrive split over two reads, so the search covers all the text so
        // far. A client silent for 5 seconds ends the wait, and is still counted and answered.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd wait{client, POLLIN, 0};
            if (::poll(&wait, 1, 5000) <= 0) break;
            const ssize_t count = ::read(client, buffer, sizeof buffer);
            if (count <= 0) break;
            request.append(buffer, static_cast<std::size_t>(count));
        }
        // Counting before the reply means a client that has its answer is already in
        // requestCount().
        ++requests_;
        // MSG_NOSIGNAL keeps a client that hung up early from ending the test process with
        // SIGPIPE.
        [[maybe_unused]] ssize_t ignored = ::send(client, response.data(), response.size(), MSG_NOSIGNAL);
        ::close(client);
    }
}

}  // namespace kelvane::testing
