#pragma once

#include <kelvane/GitCommand/GitCommandable.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace kelvane::testing {

// Runs real git in one folder for reader tests, counting runs per command case
// so tests can prove a cached answer ran nothing.
class SimpleGitRunner : public GitCommandable {
public:
    explicit SimpleGitRunner(std::filesystem::path repository) : repository_(std::move(repository)) {}

    using GitCommandable::run;
    CommandResult run(const GitCommand& command, const base::CancellationToken& token) override;

    int runCount() const;
    int runCount(const std::string& caseName) const;

private:
    std::filesystem::path repository_;
    mutable std::mutex mutex_;
    std::map<std::string, int> runs_;
};

}  // namespace kelvane::testing
