#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvane::testing {

struct ProcessOutput {
    std::string out;
    std::string err;
    int exitCode = -1;
};

// Changes to the inherited environment for one run: a name with a value sets
// it, a name without one removes it.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Runs a program (looked up in PATH) with the given arguments and optional
// standard input, collecting both outputs. Test scaffolding only.
ProcessOutput runProcess(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                         const std::string& input = {}, const EnvironmentChanges& environment = {});

}  // namespace kelvane::testing
