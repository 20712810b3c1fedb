#pragma once

#include <kelvane/Extensions/AsyncStream.h>
#include <kelvane/GitRepository/GitEvent.h>
#include "Support/GitFixture.h"
#include "Support/SequencerTestSupport.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace kelvane::testing {

// A second working copy of `bare`, beside the fixture's repository, for
// commits that reach the origin behind the repository's back.
std::filesystem::path cloneBeside(const GitFixture& fixture, const std::filesystem::path& bare, const std::string& name);

// Runs git in `folder` and fails the test unless it exits 0; returns standard output.
std::string gitOKIn(const GitFixture& fixture, const std::filesystem::path& folder, const std::vector<std::string>& args);

// Makes https://github.com/owner/repo reach `bare` for every git run of the fixture.
void redirectGitHubTo(const GitFixture& fixture, const std::filesystem::path& bare);

// An HTTP server on 127.0.0.1 that answers every request with 401 and a
// Basic challenge, so git asks for credentials it cannot get.
class UnauthorizedHttpServer {
public:
    UnauthorizedHttpServer();
    ~UnauthorizedHttpServer();
    UnauthorizedHttpServer(const UnauthorizedHttpServer&) = delete;
    UnauthorizedHttpServer& operator=(const UnauthorizedHttpServer&) = delete;

    int port() const { return port_; }
    int requestCount() const { return requests_.load(); }

private:
    void serve();

    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace kelvane::testing
