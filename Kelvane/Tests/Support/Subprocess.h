#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelvane::testing {

struct ProcessOutput {
    std::string out;
    std::string err;
    int exitCode = -1;
};

// Runs a program (looked up in PATH) with the given arguments and optional
// standard input, collecting both outputs. Test scaffolding only.
ProcessOutput runProcess(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                         const std::string& input = {});

}  // namespace kelvane::testing
