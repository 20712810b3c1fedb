/*
 * Starts a child with its standard streams tied to three pipes, feeds it the input and drains both
 * outputs in one poll loop until every pipe is closed, then reaps it. Serving the pipes together
 * keeps a child that fills one of them from deadlocking with a parent blocked on another.
 * Environment changes go into a separate list, so the test process's own environment stays as it
 * is.
 */
#include "Support/Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

extern char** environ;

namespace kelvane::testing {

namespace {

// The inherited environment with `changes` applied, as owned "NAME=value" texts.
std::vector<std::string> changedEnvironment(const EnvironmentChanges& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // An entry without '=' counts as a name in full, since `find` gives npos and `substr` then
        // takes the whole text.
        const std::string name = text.substr(0, text.find('='));
        bool changed = false;
        for (const auto& change : changes) changed = changed || change.first == name;
        if (!changed) result.push_back(text);
    }
    // The inherited entries of these names are already left out, so an old value cannot shadow the
    // new one.
    for (const auto& [name, value] : changes) {
        if (value) result.push_back(name + "=" + *value);
    }
    return result;
}

}  // namespace

ProcessOutput runProcess(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                         const std::string& input, const EnvironmentChanges& environment) {
    int inPipe[2], outPipe[2], errPipe[2];
    // O_CLOEXEC keeps the parent's ends out of the child, which would never see the end of its
    // input if it held inPipe[1] itself. The dup2 copies made below do not carry the flag and
    // survive the exec.
    if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC)) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> environmentTexts;
    std::vector<char*> environmentPointers;
    char** envp = environ;
    if (!environment.empty()) {
        environmentTexts = changedEnvironment(environment);
        // These pointers refer into environmentTexts, which must not change until the spawn is
        // done.
        for (auto& text : environmentTexts) environmentPointers.push_back(text.data());
        environmentPointers.push_back(nullptr);
        envp = environmentPointers.data();
    }
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held the child's write ends, reading the outputs would never reach end of
    // file.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(inPipe[1]);
        close(outPipe[0]);
        close(errPipe[0]);
        throw std::runtime_error("spawn failed: " + argv[0]);
    }

    // The test binary may be writing to a child that already exited.
    std::signal(SIGPIPE, SIG_IGN);
    ProcessOutput result;
    std::size_t written = 0;
    int inFd = inPipe[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    int outFd = outPipe[0], errFd = errPipe[0];
    char buffer[65536];
    while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
        if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
        if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
        if (poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < n; ++i) {
            // A hang-up or error counts as ready too; the read or write that follows reports it
            // and the pipe is closed.
            if (!fds[i].revents) continue;
            if (fds[i].fd == inFd) {
                ssize_t w = write(inFd, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                if (w < 0 || written == input.size()) {
                    close(inFd);
                    inFd = -1;
                }
                continue;
            }
            ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
            if (r > 0) {
                (fds[i].fd == outFd ? result.out : result.err).append(buffer, static_cast<std::size_t>(r));
            } else {
                close(fds[i].fd);
                (fds[i].fd == outFd ? outFd : errFd) = -1;
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal is reported as a shell does: SIGKILL (9) gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace kelvane::testing
