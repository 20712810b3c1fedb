#pragma once

#include <kelvane/GitCommand/GitCommand.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kelvane::bench {

// What one direct run of git left: its output, how long it took from spawn to
// reap, the processor time it and the children it waited for used, and its
// peak resident size.
struct GitProcessResult {
    std::string output;
    int exitCode = -1;
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKilobytes = 0;
};

// Starts /usr/bin/git itself (no shell, no `env`, no PATH search) in `cwd`
// with the arguments, environment (the runner's, GIT_FLUSH included) and
// input bytes the engine would give the same command, and reads its standard
// output to the end. This is the
// yardstick the engine is measured against.
GitProcessResult runGitDirectly(const GitCommand& command, const std::filesystem::path& cwd);

// The same, for plain arguments with the process's own environment (used to
// build the data sets).
GitProcessResult runGitDirectly(const std::vector<std::string>& arguments, const std::filesystem::path& cwd,
                                const std::filesystem::path& inputFile = "/dev/null");

// Any program, by absolute path, with extra environment values.
GitProcessResult runProgramDirectly(const std::string& program, const std::vector<std::string>& arguments,
                                    const std::filesystem::path& cwd,
                                    const std::map<std::string, std::string>& extraEnvironment);

// Any program writing to /dev/null, reading `inputFile`: a whole process
// timed from spawn to reap, its output dropped as a user's terminal
// redirection would.
GitProcessResult runProgramToNull(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::filesystem::path& cwd,
                                  const std::map<std::string, std::string>& extraEnvironment = {},
                                  const std::filesystem::path& inputFile = "/dev/null");

}  // namespace kelvane::bench
