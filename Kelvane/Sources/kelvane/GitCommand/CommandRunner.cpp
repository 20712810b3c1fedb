#include <kelvane/GitCommand/CommandRunner.h>

#include <kelvane/Extensions/CancellationError.h>
#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/GitCommand/GitEnvironment.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitCommand/OutputBuffer.h>
#include <kelvane/WorkingTree/FileDescriptor.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string_view>
#include <system_error>

extern char** environ;

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// git writes a batch of a listing, or a stretch of a diff or log, in well
// under this; it is the most an unprivileged process gets by default.
constexpr int largePipeBytes = 1 << 20;
// The least pipe for which pacing pays: a smaller pipe fills while the
// reader waits.
constexpr std::size_t minimumPacedPipeBytes = std::size_t{256} << 10;

[[noreturn]] void throwErrno(int error, const char* what) {
    throw std::system_error(error, std::generic_category(), what);
}

struct Pipe {
    FileDescriptor readEnd;
    FileDescriptor writeEnd;
};

Pipe makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throwErrno(errno, "creating a pipe for git");
    return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

// Cuts standard error into lines at every LF and CR; empty lines are not reported.
class LineSplitter {
public:
    explicit LineSplitter(const CommandRunner::ProgressHandler& handler) : handler_(handler) {}

    void feed(std::string_view bytes) {
        for (char c : bytes) {
            if (c == '\n' || c == '\r') {
                flush();
            } else {
                line_.push_back(c);
            }
        }
    }

    void flush() {
        if (line_.empty()) return;
        std::string line = repairedUTF8(std::move(line_));
        line_.clear();
        handler_(line);
    }

private:
    const CommandRunner::ProgressHandler& handler_;
    std::string line_;
};

// A write that cannot raise SIGPIPE: the signal is blocked for this thread
// and, when the write raised it, taken back out of the pending set, so a git
// that exits without reading its input only ends the writing (EPIPE).
ssize_t writeWithoutSigpipe(int fd, const char* data, std::size_t size) {
    sigset_t pipeSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &previous);
    ssize_t written = ::write(fd, data, size);
    const int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        const timespec noWait{0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

// The child's pid and whether it has been reaped, shared with the
// cancellation callback, which may run on another thread and even after the
// run has returned. The pid is only signalled while it is unreaped, so it can
// never hit a process that reused the number.
struct ChildControl {
    std::mutex mutex;
    pid_t pid = -1;
    bool reaped = false;
    bool cancelled = false;
    FileDescriptor wake;

    void cancel() {
        std::lock_guard lock(mutex);
        cancelled = true;
        if (pid > 0 && !reaped) ::kill(pid, SIGKILL);
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wake.get(), &one, sizeof one);
    }

    bool wasCancelled() {
        std::lock_guard lock(mutex);
        return cancelled;
    }

    // Waits for the exit without reaping, then reaps; returns the wait status.
    // A wait that fails (the child reaped elsewhere, say by a SIGCHLD handler
    // set to ignore) throws: an unknown outcome must never read as success.
    int reap() {
        siginfo_t info;
        int result;
        while ((result = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT)) < 0 && errno == EINTR) {
        }
        const int waitError = result < 0 ? errno : 0;
        {
            std::lock_guard lock(mutex);
            reaped = true;
        }
        if (waitError != 0) throwErrno(waitError, "waiting for git");
        int status = 0;
        while ((result = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (result < 0) throwErrno(errno, "waiting for git");
        return status;
    }

    // For runs that end by an exception: nothing is left running or unreaped.
    void killAndReap() {
        {
            std::lock_guard lock(mutex);
            if (reaped) return;
            ::kill(pid, SIGKILL);
        }
        try {
            reap();
        } catch (const std::system_error&) {
            // Already on a way out; nothing is left to wait for.
        }
    }
};

int exitCodeFromStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

bool containsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Variables that tell git which repository, index or object store to use
// (git's own list of repository-local variables). Inherited from whatever
// started the application (a hook, a shell inside another repository), they
// would send every run, a hard reset or a clean included, elsewhere.
constexpr std::string_view repositoryLocatingVariables[] = {
    "GIT_DIR",          "GIT_WORK_TREE",    "GIT_INDEX_FILE",        "GIT_OBJECT_DIRECTORY",
    "GIT_COMMON_DIR",   "GIT_NAMESPACE",    "GIT_IMPLICIT_WORK_TREE", "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_GRAFT_FILE",   "GIT_SHALLOW_FILE", "GIT_NO_REPLACE_OBJECTS", "GIT_REPLACE_REF_BASE",
    "GIT_PREFIX",       "GIT_INTERNAL_SUPER_PREFIX", "GIT_CONFIG", "GIT_CONFIG_PARAMETERS",
};

bool locatesARepository(std::string_view name) {
    for (auto variable : repositoryLocatingVariables) {
        if (name == variable) return true;
    }
    return false;
}

// What a run of `command` lays over the inherited environment. git writes
// out each record as it finishes it unless told otherwise; read in bulk
// (`paced`), full buffers save it most of its write calls.
std::map<std::string, std::string> overridesFor(const GitCommand& command, bool paced) {
    std::map<std::string, std::string> overrides{{"GIT_PAGER", ""}, {"GIT_EDITOR", "true"}};
    for (auto& [name, value] : command.environment()) overrides[name] = std::move(value);
    if (paced) overrides["GIT_FLUSH"] = "0";
    return overrides;
}

std::vector<std::string> makeEnvironment(const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        std::string name(text.substr(0, text.find('=')));
        if (overrides.count(name) == 0 && !locatesARepository(name)) environment.emplace_back(text);
    }
    for (const auto& [name, value] : overrides) environment.push_back(name + "=" + value);
    return environment;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

bool isExecutableFile(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Hands parsed commits over a few hundred at a time, so the consumer wakes
// once per batch; false once the consumer has gone.
bool yieldPiece(std::vector<Commit> piece, const AsyncStream<Commit>::Continuation& continuation) {
    constexpr std::size_t batchSize = 512;
    if (piece.size() <= batchSize) return continuation.yieldAll(std::move(piece));
    for (std::size_t i = 0; i < piece.size(); i += batchSize) {
        const auto begin = piece.begin() + static_cast<std::ptrdiff_t>(i);
        const auto end = piece.begin() + static_cast<std::ptrdiff_t>(std::min(piece.size(), i + batchSize));
        if (!continuation.yieldAll(std::vector<Commit>(std::make_move_iterator(begin), std::make_move_iterator(end)))) {
            return false;
        }
    }
    return true;
}

// Parses git's log as it arrives, in pieces that end just after a line feed:
// such a cut never splits a line break, a character or an ill-formed
// sequence, so the pieces decode and parse as the whole would. `parse` takes
// each piece as valid UTF-8.
template <typename Parse>
class LogPieces {
public:
    explicit LogPieces(Parse parse) : parse_(std::move(parse)) {}

    void feed(std::string_view bytes) {
        const std::size_t last = bytes.rfind('\n');
        if (last == std::string_view::npos) {
            pending_.append(bytes);
            return;
        }
        // The line begun in an earlier piece is completed on its own, so the
        // rest is parsed where it lies rather than copied.
        std::size_t start = 0;
        if (!pending_.empty()) {
            start = bytes.find('\n') + 1;
            pending_.append(bytes.substr(0, start));
            parseValid(pending_);
        }
        parseValid(bytes.substr(start, last + 1 - start));
        pending_.assign(bytes.substr(last + 1));
    }

    // Parses what follows the last line feed.
    void finish() {
        parseValid(pending_);
        pending_.clear();
    }

private:
    void parseValid(std::string_view piece) {
        if (piece.empty()) return;
        if (isValidUTF8(piece)) {
            parse_(piece);
        } else {
            parse_(std::string_view(repairedUTF8(std::string(piece))));
        }
    }

    Parse parse_;
    std::string pending_;
};

}  // namespace

std::map<std::string, std::string> gitEnvironmentFor(const GitCommand& command) {
    // The runner reads the log in bulk too (allCommits, streamCommits).
    return overridesFor(command, command.outputIsTakenInBatches() || command.is<GitCommand::Log>());
}

CommandRunner::GitLookup CommandRunner::GitLookup::standard() {
    return GitLookup{{"/usr/bin/git", "/opt/homebrew/bin/git", "/usr/local/bin/git"}, std::nullopt};
}

CommandRunner::CommandRunner(fs::path repoURL) : CommandRunner(std::move(repoURL), GitLookup::standard()) {}

CommandRunner::CommandRunner(fs::path repoURL, GitLookup lookup)
    : repoURL_(std::move(repoURL)), lookup_(std::move(lookup)) {}

CommandRunner::~CommandRunner() {
    std::list<Producer> producers;
    {
        std::lock_guard lock(producersMutex_);
        producers.swap(producers_);
    }
    for (auto& producer : producers) producer.token.cancel();
    for (auto& producer : producers) producer.thread.join();
}

fs::path CommandRunner::gitLocation() {
    std::lock_guard lock(gitMutex_);
    if (cachedGitPath_) return *cachedGitPath_;

    for (const auto& candidate : lookup_.candidates) {
        // As for PATH entries: a folder or a file that cannot run is no git.
        if (isExecutableFile(candidate)) {
            cachedGitPath_ = candidate;
            return candidate;
        }
    }
    std::string searchPath;
    if (lookup_.searchPath) {
        searchPath = *lookup_.searchPath;
    } else if (const char* value = std::getenv("PATH")) {
        searchPath = value;
    }
    std::size_t start = 0;
    while (start <= searchPath.size()) {
        std::size_t colon = searchPath.find(':', start);
        if (colon == std::string::npos) colon = searchPath.size();
        fs::path directory(searchPath.substr(start, colon - start));
        start = colon + 1;
        // An empty or relative entry would find a "git" planted in whatever
        // folder the application happens to run in.
        if (!directory.is_absolute()) continue;
        fs::path candidate = directory / "git";
        if (isExecutableFile(candidate)) {
            cachedGitPath_ = candidate;
            return candidate;
        }
    }
    throw GitError::gitNotFound();
}

CommandResult CommandRunner::run(const GitCommand& command, const CancellationToken& token) {
    return run(command, token, nullptr);
}

CommandResult CommandRunner::run(const GitCommand& command, const CancellationToken& token,
                                 const ProgressHandler& onProgress) {
    return execute(command, token, onProgress, nullptr);
}

CommandResult CommandRunner::runStreamingOutput(const GitCommand& command, const CancellationToken& token,
                                               const OutputSink& onOutput) {
    return execute(command, token, nullptr, onOutput);
}

CommandResult CommandRunner::execute(const GitCommand& command, const CancellationToken& token,
                                     const ProgressHandler& onProgress, const OutputSink& onOutput,
                                     const std::function<void()>& onQuiet, bool paced) {
    command.validate();
    std::vector<std::string> arguments = command.arguments();
    const std::optional<std::string> input = command.stdinData();
    // A listing used whole is read in bulk like the log.
    paced = paced || command.outputIsTakenInBatches();
    const std::map<std::string, std::string> commandEnvironment = overridesFor(command, paced);
    // posix_spawn would silently cut such a value short.
    for (const auto& argument : arguments) {
        if (containsNul(argument)) {
            throw std::invalid_argument(std::string("git ") + command.caseName() +
                                        ": an argument contains a NUL character");
        }
    }
    for (const auto& [name, value] : commandEnvironment) {
        if (containsNul(name) || containsNul(value)) {
            throw std::invalid_argument(std::string("git ") + command.caseName() +
                                        ": an environment value contains a NUL character");
        }
    }
    token.throwIfCancelled();

    const fs::path git = gitLocation();
    std::vector<std::string> argv{git.string()};
    argv.insert(argv.end(), std::make_move_iterator(arguments.begin()), std::make_move_iterator(arguments.end()));
    std::vector<std::string> environment = makeEnvironment(commandEnvironment);

    Pipe out = makePipe();
    Pipe err = makePipe();
    // A diff is parsed while git writes it. With the default 64 KB pipe git
    // and this thread took turns, each waiting for the other to wake:
    // megabytes ran half again as long as into /dev/null. A megabyte lets git
    // write on (best effort: where the system allows less, git only waits
    // sooner). A paced read asks for the same below.
    using C = GitCommand;
    const bool streamedDiff =
        onOutput && (command.is<C::Diff>() || command.is<C::DiffCommits>() || command.is<C::DiffFromEmpty>());
    std::size_t outCapacity = OutputBuffer::readChunk;
#ifdef F_SETPIPE_SZ
    if (streamedDiff && !paced) ::fcntl(out.readEnd.get(), F_SETPIPE_SZ, largePipeBytes);
    if (paced) {
        // Refused past the user's pipe allowance; the pipe then stays as it was.
        int capacity = ::fcntl(out.readEnd.get(), F_SETPIPE_SZ, largePipeBytes);
        if (capacity < 0) capacity = ::fcntl(out.readEnd.get(), F_GETPIPE_SZ);
        if (capacity > 0) outCapacity = static_cast<std::size_t>(capacity);
    }
#endif
    Pipe in;
    if (input) {
        in = makePipe();
    } else {
        in.readEnd.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!in.readEnd) throwErrno(errno, "opening /dev/null for git");
    }

    auto control = std::make_shared<ChildControl>();
    control->wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!control->wake) throwErrno(errno, "creating an event for git");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.readEnd.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.writeEnd.get(), STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, repoURL_.c_str());

    // git gets the default SIGPIPE and an empty signal mask whatever this
    // thread or process has set (a network library may ignore SIGPIPE).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
    // A session of its own leaves git without a controlling terminal, so
    // nothing it starts (ssh asking for a password or a host key) can wait on
    // a prompt that the user of a window never sees.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    std::vector<char*> argvPointers = pointers(argv);
    std::vector<char*> environmentPointers = pointers(environment);
    pid_t pid = -1;
    const int spawnError =
        ::posix_spawn(&pid, git.c_str(), &actions, &attributes, argvPointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawnError != 0) {
        // The child's change into the folder fails like a missing git would:
        // a repository folder moved or deleted must not read as "no git".
        struct stat folder {};
        if ((spawnError == ENOENT || spawnError == ENOTDIR) &&
            (::stat(repoURL_.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))) {
            throw GitError::repositoryFolderMissing(repoURL_.string());
        }
        throwErrno(spawnError, ("launching " + git.string()).c_str());
    }
    control->pid = pid;
    // Readable once git has exited, so a paced read does not sleep past the end.
    FileDescriptor exited;
#ifdef SYS_pidfd_open
    if (paced) exited.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#endif

    // From here on every way out leaves no child running or unreaped.
    struct ChildGuard {
        ChildControl& control;
        ~ChildGuard() { control.killAndReap(); }
    } guard{*control};

    in.readEnd.reset();
    out.writeEnd.reset();
    err.writeEnd.reset();

    const CancellationToken::CallbackId callbackId = token.onCancel([control] { control->cancel(); });
    struct CallbackGuard {
        const CancellationToken& token;
        CancellationToken::CallbackId id;
        ~CallbackGuard() { token.removeCallback(id); }
    } callbackGuard{token, callbackId};

    if (input) {
        if (input->empty()) {
            in.writeEnd.reset();
        } else if (::fcntl(in.writeEnd.get(), F_SETFL, O_NONBLOCK) != 0) {
            throwErrno(errno, "preparing git's standard input");
        }
    }

    OutputBuffer standardOutput;
    std::string standardError;
    std::optional<LineSplitter> lines;
    if (onProgress) lines.emplace(onProgress);
    std::size_t written = 0;
    // A paced read takes all the pipe holds at once. Left uninitialised, so
    // only the pages a read fills are ever touched.
    const std::size_t chunkSize = std::max(OutputBuffer::readChunk, paced ? outCapacity : 0);
    const std::unique_ptr<char[]> chunk = std::make_unique_for_overwrite<char[]>(chunkSize);

    // Standard output is kept in place unless a sink takes it; standard
    // error is kept and fed to the progress handler. Returns the bytes read.
    auto readFrom = [&](FileDescriptor& fd, bool isError) -> std::size_t {
        const bool inPlace = !isError && !onOutput;
        ssize_t count = inPlace ? standardOutput.readFrom(fd.get()) : ::read(fd.get(), chunk.get(), chunkSize);
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN) return 0;
            throwErrno(errno, "reading git's output");
        }
        if (count == 0) {
            fd.reset();
            return 0;
        }
        if (inPlace) return static_cast<std::size_t>(count);
        std::string_view received(chunk.get(), static_cast<std::size_t>(count));
        if (!isError && onOutput) {
            onOutput(received);
            return received.size();
        }
        standardError.append(received);
        if (lines) lines->feed(received);
        return received.size();
    };

    bool cancelled = false;
    // Paced reading: after each read of standard output the thread waits
    // until `pace` has passed since the read began (the sink's work counts),
    // watching only for cancellation and git's exit. git's writes meanwhile
    // go into the pipe without waking anyone. A read that finds the pipe
    // more than half full shortens the pace, so git is never held up for
    // room; reads that find little lengthen it back.
    constexpr auto longestPace = std::chrono::microseconds(2000);
    constexpr auto shortestPace = std::chrono::microseconds(250);
    const bool pacing = paced && outCapacity >= minimumPacedPipeBytes;
    auto pace = longestPace;
    bool gitExited = false;
    auto pauseAfterRead = [&](std::chrono::steady_clock::time_point readStart, std::size_t bytes) {
        if (bytes > outCapacity / 2) {
            pace = std::max(shortestPace, pace / 2);
        } else if (bytes < outCapacity / 8) {
            pace = std::min(longestPace, pace * 2);
        }
        const auto until = readStart + pace;
        while (!gitExited && !cancelled) {
            const auto left = until - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) return;
            const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            const timespec timeout{static_cast<time_t>(nanoseconds / 1000000000),
                                   static_cast<long>(nanoseconds % 1000000000)};
            pollfd watched[2] = {{control->wake.get(), POLLIN, 0}, {exited.get(), POLLIN, 0}};
            const int ready = ::ppoll(watched, exited ? 2 : 1, &timeout, nullptr);
            if (ready < 0) {
                if (errno == EINTR) continue;
                throwErrno(errno, "waiting for git");
            }
            if (ready == 0) return;
            if (watched[0].revents) cancelled = true;
            if (exited && watched[1].revents) gitExited = true;
        }
    };

    // Output arrived since `onQuiet` last ran.
    bool unsettled = false;
    constexpr int quietMilliseconds = 4;
    while (!cancelled && (out.readEnd || err.readEnd || in.writeEnd)) {
        pollfd fds[4];
        nfds_t count = 0;
        fds[count++] = {control->wake.get(), POLLIN, 0};
        const int outIndex = out.readEnd ? static_cast<int>(count) : -1;
        if (out.readEnd) fds[count++] = {out.readEnd.get(), POLLIN, 0};
        const int errIndex = err.readEnd ? static_cast<int>(count) : -1;
        if (err.readEnd) fds[count++] = {err.readEnd.get(), POLLIN, 0};
        const int inIndex = in.writeEnd ? static_cast<int>(count) : -1;
        if (in.writeEnd) fds[count++] = {in.writeEnd.get(), POLLOUT, 0};

        const int ready = ::poll(fds, count, onQuiet && unsettled ? quietMilliseconds : -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throwErrno(errno, "waiting for git");
        }
        if (ready == 0) {
            unsettled = false;
            onQuiet();
            continue;
        }
        if (fds[0].revents) {
            cancelled = true;
            break;
        }
        if (outIndex >= 0 && fds[outIndex].revents) {
            const auto readStart = std::chrono::steady_clock::now();
            const std::size_t bytes = readFrom(out.readEnd, false);
            unsettled = true;
            if (pacing && bytes > 0) pauseAfterRead(readStart, bytes);
        }
        if (errIndex >= 0 && fds[errIndex].revents) readFrom(err.readEnd, true);
        if (inIndex >= 0 && fds[inIndex].revents) {
            ssize_t sent = writeWithoutSigpipe(in.writeEnd.get(), input->data() + written, input->size() - written);
            if (sent > 0) written += static_cast<std::size_t>(sent);
            if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                // git stopped reading (EPIPE): it exited or needs no more input.
                if (errno != EPIPE) throwErrno(errno, "writing git's standard input");
                in.writeEnd.reset();
            } else if (written == input->size()) {
                in.writeEnd.reset();
            }
        }
    }

    if (cancelled || control->wasCancelled()) {
        control->killAndReap();
        throw CancellationError();
    }
    if (lines) lines->flush();
    const int status = control->reap();
    if (control->wasCancelled()) throw CancellationError();

    std::string output = standardOutput.take();
    if (!command.outputIsBytes()) output = repairedUTF8(std::move(output));
    return CommandResult(std::move(output), repairedUTF8(std::move(standardError)),
                         exitCodeFromStatus(status));
}

void CommandRunner::produceLog(std::int64_t limit, std::vector<std::string> additionalRefs,
                               const AsyncStream<Commit>::Continuation& continuation, const CancellationToken& token) {
    // Thrown through the runner, which then stops git, once the consumer has gone.
    struct ConsumerGone {};
    try {
        // Parsed pieces go to the consumer soon, so the commits are not all
        // held twice, here and there. git writes one commit at a time, and
        // handing each over on its own wakes the consumer per commit (two
        // thread switches each, more than the parse): they are held until a
        // batch fills, a few milliseconds pass or git pauses, and always at
        // the end. A failed log ends the stream with its error after them;
        // the consumer drops them.
        constexpr std::size_t heldBatch = 256;
        constexpr auto heldTime = std::chrono::milliseconds(4);
        std::vector<Commit> held;
        std::chrono::steady_clock::time_point heldSince;
        auto handOver = [&]() {
            if (held.empty()) return;
            if (!yieldPiece(std::move(held), continuation)) throw ConsumerGone{};
            held.clear();
        };
        LogPieces pieces([&](std::string_view piece) {
            std::vector<Commit> parsed = commitsFromLog(piece);
            if (held.empty()) {
                held = std::move(parsed);
                heldSince = std::chrono::steady_clock::now();
            } else {
                held.insert(held.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
            }
            if (held.size() >= heldBatch || std::chrono::steady_clock::now() - heldSince >= heldTime) handOver();
        });
        auto onOutput = [&](std::string_view bytes) { pieces.feed(bytes); };
        CommandResult result =
            execute(GitCommand::Log{limit, std::move(additionalRefs)}, token, nullptr, onOutput, handOver, true);
        if (result.exitCode != 0) {
            handOver();
            continuation.finish(std::make_exception_ptr(logFailure(result)));
            return;
        }
        pieces.finish();
        handOver();
        continuation.finish();
    } catch (const ConsumerGone&) {
        continuation.finish();
    } catch (...) {
        continuation.finish(std::current_exception());
    }
}

std::deque<Commit> CommandRunner::allCommits(std::int64_t limit, std::vector<std::string> additionalRefs) {
    std::deque<Commit> commits;
    LogPieces pieces([&](std::string_view piece) { appendCommitsFromLog(piece, commits); });
    auto onOutput = [&](std::string_view bytes) { pieces.feed(bytes); };
    const GitCommand log = GitCommand::Log{limit, std::move(additionalRefs)};
    CommandResult result = execute(log, CancellationToken::none(), nullptr, onOutput, {}, true);
    if (result.exitCode != 0) throw logFailure(result);
    pieces.finish();
    return commits;
}

void CommandRunner::joinFinishedProducers() {
    std::list<Producer> finished;
    {
        std::lock_guard lock(producersMutex_);
        for (auto it = producers_.begin(); it != producers_.end();) {
            auto next = std::next(it);
            if (it->done->load()) finished.splice(finished.end(), producers_, it);
            it = next;
        }
    }
    for (auto& producer : finished) producer.thread.join();
}

AsyncStream<Commit> CommandRunner::streamCommits(std::int64_t limit, std::vector<std::string> additionalRefs) {
    joinFinishedProducers();
    auto [stream, continuation] = AsyncStream<Commit>::makeStream();
    auto done = std::make_shared<std::atomic<bool>>(false);
    CancellationToken token;
    // A consumer that drops the stream stops git at once, not at its next output.
    continuation.onTermination([token](AsyncStream<Commit>::Termination how) {
        if (how == AsyncStream<Commit>::Termination::cancelled) token.cancel();
    });
    std::lock_guard lock(producersMutex_);
    producers_.push_back(Producer{
        std::thread([this, limit, refs = std::move(additionalRefs), continuation = continuation, token, done]() mutable {
            produceLog(limit, std::move(refs), continuation, token);
            done->store(true);
        }),
        done, token});
    return std::move(stream);
}

}  // namespace kelvane
