#pragma once

#include "Support/Subprocess.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kelvane::testing {

// A scratch repository in a temporary folder with an isolated HOME and git
// configuration, so tests never see the user's settings. The process
// environment is pointed at it, so git runs made by the engine are isolated too.
class GitFixture {
public:
    explicit GitFixture(bool initRepository = true);
    ~GitFixture();
    GitFixture(const GitFixture&) = delete;
    GitFixture& operator=(const GitFixture&) = delete;

    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& repo() const { return repo_; }
    const std::filesystem::path& home() const { return home_; }

    // Runs git in the repository (or `cwd`), returning whatever happened.
    ProcessOutput git(const std::vector<std::string>& args, const std::string& input = {}) const;
    ProcessOutput gitIn(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                        const std::string& input = {}) const;
    // Runs git and fails the test unless it exits 0; returns standard output.
    std::string gitOK(const std::vector<std::string>& args, const std::string& input = {}) const;

    void write(const std::string& relativePath, const std::string& content) const;
    std::string read(const std::string& relativePath) const;
    bool exists(const std::string& relativePath) const;

    // Writes, stages and commits one file; returns the new commit's hash.
    std::string commitFile(const std::string& relativePath, const std::string& content, const std::string& message);
    std::string head() const;

    // A bare repository beside the work repository (origin.git). Given an
    // `address` (a GitHub URL, say), the isolated configuration sends that
    // address to it (url.<bare>.insteadOf), so code that needs such an origin
    // talks to the bare one.
    std::filesystem::path makeBareOrigin(const std::string& address = {});
    // makeBareOrigin, added as `origin` under the address (else its path).
    std::filesystem::path addBareOrigin(const std::string& address = {});
    // addBareOrigin, with main pushed to it as the upstream of main.
    std::filesystem::path pushToBareOrigin(const std::string& address = {});
    // A clone of the work repository at root()/`name` whose core.worktree is
    // root()/`workTree` (made, and checked out there); returns the clone's
    // folder, which keeps the clone's own checkout.
    std::filesystem::path cloneWithWorkTreeElsewhere(const std::string& name, const std::string& workTree);

private:
    std::filesystem::path root_;
    std::filesystem::path home_;
    std::filesystem::path repo_;
};

}  // namespace kelvane::testing
