/*
 * Runs a child process through posix_spawn, feeds its standard input, gathers its standard output
 * and returns that with the exit code, times and peak memory. The public functions only choose
 * program, environment, input source and whether output is kept; spawnProgram does the work. It
 * sets up the environment, pipes and file actions first, then starts the clock, spawns, writes the
 * input, reads to end of file, reaps the child and stops the clock. Setup is therefore not part of
 * the measured time.
 */
#include "Support/GitProcess.h"

#include <kelvane/GitCommand/GitEnvironment.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>

extern char** environ;

namespace kelvane::bench {

namespace {

GitProcessResult spawnProgram(const std::string& program, const std::vector<std::string>& arguments, const std::filesystem::path& cwd,
                          const std::map<std::string, std::string>& extraEnvironment,
                          const std::optional<std::string>& input, const std::filesystem::path& inputFile,
                          bool discardOutput = false) {
    // An extra value replaces the inherited one of the same name: with LANG in extraEnvironment,
    // the inherited "LANG=..." entry is skipped here and the new one appended below, so the child
    // sees the name once.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        if (!extraEnvironment.count(text.substr(0, text.find('=')))) environment.push_back(std::move(text));
    }
    for (const auto& [name, value] : extraEnvironment) environment.push_back(name + "=" + value);
    // envp points into the strings of `environment`, as argp does into `argv`. Both vectors must
    // be complete before these pointers are taken and stay unchanged until the spawn, since
    // growing them could move the text.
    std::vector<char*> envp;
    for (auto& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argp;
    for (auto& text : argv) argp.push_back(text.data());
    argp.push_back(nullptr);

    int out[2];
    int in[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (input && pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input) {
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputFile.c_str(), O_RDONLY, 0);
    }
    // With the output discarded, the child gets no copy of the pipe's write end. The read loop
    // below then meets end of file at once, and wait4 is what waits for the program to finish.
    if (discardOutput) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // File actions run in the order they were added, so a relative inputFile is opened against
    // this process's directory, before the child moves to cwd.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    // A session of its own, as the engine's runner gives git: with the
    // scheduler grouping processes by session, a git left in this session
    // would get a smaller share of a busy machine than the engine's git.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    GitProcessResult result;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argp[0], &actions, &attributes, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent must drop its copy of the write end, or the read loop would never see end of file
    // after the child exits.
    close(out[1]);
    if (input) close(in[0]);
    if (rc != 0) {
        close(out[0]);
        if (input) close(in[1]);
        throw std::runtime_error("cannot start " + program);
    }
    if (input) {
        // Patches are small; the pipe holds them whole.
        std::size_t written = 0;
        while (written < input->size()) {
            ssize_t n = write(in[1], input->data() + written, input->size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        // Closing the write end gives the child end of file on its input; a program reading to the
        // end would otherwise wait forever.
        close(in[1]);
    }
    // Each round grows the string by 64 KiB, reads into the new tail and cuts it back to what
    // arrived: a first read of 100 bytes leaves the size at 100. Zero bytes means end of file and
    // ends the loop.
    for (;;) {
        const std::size_t used = result.output.size();
        result.output.resize(used + 65536);
        ssize_t n = read(out[0], result.output.data() + used, 65536);
        result.output.resize(used + static_cast<std::size_t>(n > 0 ? n : 0));
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child ended by a signal has no exit status and is reported as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakKilobytes = usage.ru_maxrss;
    // The child's own and that of the children it waited for (git under a launcher).
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return result;
}

}  // namespace

GitProcessResult runGitDirectly(const GitCommand& command, const std::filesystem::path& cwd) {
    return spawnProgram("/usr/bin/git", command.arguments(), cwd, gitEnvironmentFor(command),
                        command.stdinData(), "/dev/null");
}

GitProcessResult runGitDirectly(const std::vector<std::string>& arguments, const std::filesystem::path& cwd,
                                const std::filesystem::path& inputFile) {
    return spawnProgram("/usr/bin/git", arguments, cwd, {}, std::nullopt, inputFile);
}

GitProcessResult runProgramDirectly(const std::string& program, const std::vector<std::string>& arguments,
                                    const std::filesystem::path& cwd,
                                    const std::map<std::string, std::string>& extraEnvironment) {
    return spawnProgram(program, arguments, cwd, extraEnvironment, std::nullopt, "/dev/null");
}

GitProcessResult runProgramToNull(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::filesystem::path& cwd,
                                  const std::map<std::string, std::string>& extraEnvironment,
                                  const std::filesystem::path& inputFile) {
    return spawnProgram(program, arguments, cwd, extraEnvironment, std::nullopt, inputFile, true);
}

}  // namespace kelvane::bench
