#pragma once

#include "Support/Fixtures/FixtureKind.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace nemora::fixtures {

// A scratch repository built with the real git for tests, benchmarks and
// screenshots. Everything lives under one root folder:
//   home/       an isolated HOME whose .gitconfig names the user, sets the
//               default branch and maps gitHubURL to origin.git
//   origin.git  the bare repository that plays origin
//   repo/       the working repository
// Commits carry fixed authors and dates, so two builds give the same hashes.
// Git runs only with argument vectors, never through a shell.
class FixtureRepository {
public:
    static constexpr auto gitHubURL = "https://github.com/owner/repo";
    static constexpr int largeHistoryCommitCount = 50000;

    // Builds a fixture of `kind` in `root`, which must be absent or empty.
    // The large history is generated once and kept in `cacheFolder`
    // (defaultCacheFolder() when empty); later builds clone it. Throws
    // std::runtime_error with git's message when a step fails.
    static FixtureRepository create(FixtureKind kind, const std::filesystem::path& root,
                                    const std::filesystem::path& cacheFolder = {});

    // NEMORA_FIXTURE_CACHE when set, else a folder of the build tree.
    static std::filesystem::path defaultCacheFolder();

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path repository() const { return root_ / "repo"; }
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path origin() const { return root_ / "origin.git"; }
    // The hostile fixture's second remote, "hostile", whose hook refuses pushes.
    std::filesystem::path hostileRemote() const { return root_ / "hostile.git"; }

    // The variables under which git (and the application) see only the
    // fixture's configuration.
    std::vector<std::pair<std::string, std::string>> environment() const;

    // Runs git in the repository under environment(); returns standard output
    // and throws std::runtime_error with git's message unless it exits 0.
    std::string git(const std::vector<std::string>& args) const;
    // The same in `folder`, a scratch repository made beside the fixture,
    // which then sees the fixture's configuration too; `expectedExitCode`
    // for a run whose failure is the point (a merge stopping on conflicts).
    std::string gitIn(const std::filesystem::path& folder, const std::vector<std::string>& args,
                      int expectedExitCode = 0) const;

private:
    explicit FixtureRepository(std::filesystem::path root) : root_(std::move(root)) {}

    std::filesystem::path root_;
};

}  // namespace nemora::fixtures
