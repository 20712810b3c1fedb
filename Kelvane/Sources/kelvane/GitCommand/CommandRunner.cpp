#include <kelvane/GitCommand/CommandRunner.h>

#include <base/CancellationError.h>
#include <kelvane/Extensions/FileMapping.h>
#include <kelvane/Extensions/HugePages.h>
#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/Extensions/UsableCores.h>
#include <kelvane/GitCommand/CommitRecordReader.h>
#include <kelvane/GitCommand/DecodedOutputPieces.h>
#include <kelvane/GitCommand/GitEnvironment.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitCommand/OutputBuffer.h>
#include <base/FileDescriptor.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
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
// The history's room before its first commit: a limit up to here is
// reserved whole, a larger one grows from here.
constexpr std::int64_t firstHistoryRoom = 65536;

[[noreturn]] void throwErrno(int error, const char* what) {
    throw std::system_error(error, std::generic_category(), what);
}

struct Pipe {
    base::FileDescriptor readEnd;
    base::FileDescriptor writeEnd;
};

Pipe makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throwErrno(errno, "creating a pipe for git");
    return Pipe{base::FileDescriptor(fds[0]), base::FileDescriptor(fds[1])};
}

// A file in memory that git writes and this process reads behind it, each
// through a descriptor of its own; nothing where the system has none.
// Sealed against shrinking where the system allows (`sealed`): a view of it
// then never faults on bytes already read, whoever holds the file.
std::optional<Pipe> makeMemoryFile(bool& sealed) {
    base::FileDescriptor file(::memfd_create("git-output", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!file) return std::nullopt;
    sealed = ::fcntl(file.get(), F_ADD_SEALS, F_SEAL_SHRINK) == 0;
    base::FileDescriptor reader(::fcntl(file.get(), F_DUPFD_CLOEXEC, 0));
    if (!reader) return std::nullopt;
    return Pipe{std::move(reader), std::move(file)};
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
    base::FileDescriptor wake;

    void cancel() {
        std::lock_guard lock(mutex);
        cancelled = true;
        if (pid > 0 && !reaped) killGroup();
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wake.get(), &one, sizeof one);
    }

    // git leads a session of its own, so its group holds what it started (a
    // remote helper, ssh), which would otherwise wait on the network on its
    // own. Only while git is unreaped: until then no other group can have
    // its number.
    void killGroup() {
        if (::kill(-pid, SIGKILL) != 0) ::kill(pid, SIGKILL);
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
            killGroup();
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

// A run that reaches a remote ends once nothing has come for `stallBound`:
// a server or proxy that accepts and never answers would otherwise hold
// git, and whatever waits on it, for good. The variables outrank the user's
// own http.lowSpeed settings. ssh gets its keep-alive only where the runner
// names the ssh command anyway (a run nobody watches): elsewhere the user's
// own command stays as it is.
void boundStalls(std::map<std::string, std::string>& overrides, std::chrono::seconds stallBound) {
    const auto seconds = std::max<std::chrono::seconds::rep>(1, stallBound.count());
    overrides["GIT_HTTP_LOW_SPEED_LIMIT"] = "1";
    overrides["GIT_HTTP_LOW_SPEED_TIME"] = std::to_string(seconds);
    const auto ssh = overrides.find("GIT_SSH_COMMAND");
    if (ssh == overrides.end()) return;
    const auto interval = std::max<std::chrono::seconds::rep>(1, seconds / 3);
    ssh->second += " -o ServerAliveInterval=" + std::to_string(interval) + " -o ServerAliveCountMax=3" +
                   " -o ConnectTimeout=" + std::to_string(seconds);
}

// What a run of `command` lays over the inherited environment. git writes
// out each record as it finishes it unless told otherwise; read in bulk
// (`paced`), full buffers save it most of its write calls.
std::map<std::string, std::string> overridesFor(const GitCommand& command, bool paced,
                                                std::chrono::seconds stallBound) {
    std::map<std::string, std::string> overrides{{"GIT_PAGER", ""}, {"GIT_EDITOR", "true"}};
    for (auto& [name, value] : command.environment()) overrides[name] = std::move(value);
    if (paced) overrides["GIT_FLUSH"] = "0";
    if (command.reachesRemote()) boundStalls(overrides, stallBound);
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

// posix_spawn would silently cut such a value short.
void refuseNulCharacters(const GitCommand& command, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& overrides) {
    for (const auto& argument : arguments) {
        if (containsNul(argument)) {
            throw std::invalid_argument(std::string("git ") + command.caseName() +
                                        ": an argument contains a NUL character");
        }
    }
    for (const auto& [name, value] : overrides) {
        if (containsNul(name) || containsNul(value)) {
            throw std::invalid_argument(std::string("git ") + command.caseName() +
                                        ": an environment value contains a NUL character");
        }
    }
}

std::vector<std::string> argumentVector(const fs::path& git, std::vector<std::string> arguments) {
    std::vector<std::string> argv{git.string()};
    argv.insert(argv.end(), std::make_move_iterator(arguments.begin()), std::make_move_iterator(arguments.end()));
    return argv;
}

// A diff is parsed while git writes it. With the default 64 KB pipe git and
// this thread took turns, each waiting for the other to wake: megabytes ran
// half again as long as into /dev/null. A megabyte lets git write on (best
// effort: where the system allows less, git only waits sooner).
bool isStreamedDiff(const GitCommand& command, const GitCommandable::OutputSink& onOutput) {
    using C = GitCommand;
    return onOutput && (command.is<C::Diff>() || command.is<C::DiffCommits>() || command.is<C::DiffFromEmpty>());
}

// One run of git, from its pipes to its exit: the child, what it has
// written so far and what is left of its input. From the spawn on, every way
// out leaves no child running or unreaped.
class GitRun {
public:
    GitRun(const base::CancellationToken& token, const CommandRunner::ProgressHandler& onProgress,
           const GitCommandable::OutputSink& onOutput, const std::function<void()>& onQuiet, bool paced)
        : token_(token), onOutput_(onOutput), onQuiet_(onQuiet), paced_(paced) {
        if (onProgress) lines_.emplace(onProgress);
    }

    ~GitRun() {
        if (callbackId_) token_.removeCallback(*callbackId_);
        if (control_ && control_->pid > 0) control_->killAndReap();
    }

    GitRun(const GitRun&) = delete;
    GitRun& operator=(const GitRun&) = delete;

    // Standard input is /dev/null unless there is `input`. Output `kept` in
    // place goes into a file in memory like a diff's, however it is taken.
    void openPipes(std::optional<std::string> input, bool streamedDiff, bool kept, bool keptWhole) {
        // A diff goes into a file in memory that is read while git writes it:
        // into a pipe git waited whenever the parse fell behind, and its
        // writes woke the reader. Not on two cores or fewer, which git and
        // the reading thread share: there the pipe's waits hand git's core to
        // the parse, and the whole run ends sooner. Output kept whole where
        // git wrote it takes no copy and no fresh pages on any machine: it
        // goes into such a file too.
        if ((((streamedDiff && !paced_) || kept) && usableCores() > 2) || keptWhole) {
            if (std::optional<Pipe> file = makeMemoryFile(outIsSealed_)) {
                out_ = std::move(*file);
                outIsFile_ = true;
            }
        }
        if (!outIsFile_) out_ = makePipe();
        err_ = makePipe();
#ifdef F_SETPIPE_SZ
        if (streamedDiff && !paced_ && !outIsFile_) ::fcntl(out_.readEnd.get(), F_SETPIPE_SZ, largePipeBytes);
        if (paced_ && !outIsFile_) {
            // Refused past the user's pipe allowance; the pipe then stays as it was.
            int capacity = ::fcntl(out_.readEnd.get(), F_SETPIPE_SZ, largePipeBytes);
            if (capacity < 0) capacity = ::fcntl(out_.readEnd.get(), F_GETPIPE_SZ);
            if (capacity > 0) outCapacity_ = static_cast<std::size_t>(capacity);
        }
#else
        (void)streamedDiff;
#endif
        input_ = std::move(input);
        if (input_) {
            in_ = makePipe();
        } else {
            in_.readEnd.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
            if (!in_.readEnd) throwErrno(errno, "opening /dev/null for git");
        }
    }

    void spawn(const fs::path& git, std::vector<std::string> argv, std::vector<std::string> environment,
               const fs::path& folder) {
        auto control = std::make_shared<ChildControl>();
        control->wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!control->wake) throwErrno(errno, "creating an event for git");

        const pid_t pid = launch(git, argv, environment, folder);
        control->pid = pid;
        control_ = std::move(control);
        // Readable once git has exited, so a paced read does not sleep past the end.
#ifdef SYS_pidfd_open
        if (paced_ || outIsFile_) exited_.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#endif
        in_.readEnd.reset();
        out_.writeEnd.reset();
        err_.writeEnd.reset();

        callbackId_ = token_.onCancel([control = control_] { control->cancel(); });
        prepareInput();
        // A paced read takes all the pipe holds at once. Left uninitialised,
        // so only the pages a read fills are ever touched.
        chunkSize_ = std::max(OutputBuffer::readChunk, outIsFile_ ? fileReadChunk : paced_ ? outCapacity_ : 0);
        chunk_ = std::make_unique_for_overwrite<char[]>(chunkSize_);
    }

    // Moves bytes until git has closed its output and taken its input, or the
    // run is cancelled.
    void pump() {
        if (outIsFile_) return pumpFile();
        constexpr int quietMilliseconds = 4;
        const bool pacing = paced_ && outCapacity_ >= minimumPacedPipeBytes;
        while (!cancelled_ && (out_.readEnd || err_.readEnd || in_.writeEnd)) {
            pollfd fds[4];
            nfds_t count = 0;
            fds[count++] = {control_->wake.get(), POLLIN, 0};
            const int outIndex = out_.readEnd ? static_cast<int>(count) : -1;
            if (out_.readEnd) fds[count++] = {out_.readEnd.get(), POLLIN, 0};
            const int errIndex = err_.readEnd ? static_cast<int>(count) : -1;
            if (err_.readEnd) fds[count++] = {err_.readEnd.get(), POLLIN, 0};
            const int inIndex = in_.writeEnd ? static_cast<int>(count) : -1;
            if (in_.writeEnd) fds[count++] = {in_.writeEnd.get(), POLLOUT, 0};

            const int ready = ::poll(fds, count, onQuiet_ && unsettled_ ? quietMilliseconds : -1);
            if (ready < 0) {
                if (errno == EINTR) continue;
                throwErrno(errno, "waiting for git");
            }
            if (ready == 0) {
                unsettled_ = false;
                onQuiet_();
                continue;
            }
            if (fds[0].revents) {
                cancelled_ = true;
                break;
            }
            if (outIndex >= 0 && fds[outIndex].revents) {
                const auto readStart = std::chrono::steady_clock::now();
                const std::size_t bytes = readOutput();
                unsettled_ = true;
                if (pacing && bytes > 0) pauseAfterRead(readStart, bytes);
            }
            if (errIndex >= 0 && fds[errIndex].revents) readError();
            if (inIndex >= 0 && fds[inIndex].revents) writeInput();
        }
    }

    // Reads the file git writes as it grows: git's writes wake no one and
    // never wait for room. A look that finds nothing new makes the next wait
    // longer, up to `longestFileWait`; the waits watch for cancellation,
    // git's exit and standard error.
    void pumpFile() {
        // Output filled whole is looked at seldom: each look wakes this
        // thread, and nothing waits on a piece of it.
        const auto shortest = filling_ ? longestFileWait : shortestFileWait;
        auto wait = shortest;
        while (!cancelled_ && (out_.readEnd || err_.readEnd || in_.writeEnd)) {
            pollfd fds[4];
            nfds_t count = 0;
            fds[count++] = {control_->wake.get(), POLLIN, 0};
            const int exitIndex = out_.readEnd && exited_ ? static_cast<int>(count) : -1;
            if (exitIndex >= 0) fds[count++] = {exited_.get(), POLLIN, 0};
            const int errIndex = err_.readEnd ? static_cast<int>(count) : -1;
            if (err_.readEnd) fds[count++] = {err_.readEnd.get(), POLLIN, 0};
            const int inIndex = in_.writeEnd ? static_cast<int>(count) : -1;
            if (in_.writeEnd) fds[count++] = {in_.writeEnd.get(), POLLOUT, 0};

            const timespec timeout{0, static_cast<long>(std::chrono::nanoseconds(wait).count())};
            const int ready = ::ppoll(fds, count, out_.readEnd ? &timeout : nullptr, nullptr);
            if (ready < 0) {
                if (errno == EINTR) continue;
                throwErrno(errno, "waiting for git");
            }
            if (fds[0].revents) {
                cancelled_ = true;
                break;
            }
            if (errIndex >= 0 && fds[errIndex].revents) readError();
            if (inIndex >= 0 && fds[inIndex].revents) writeInput();
            if (!out_.readEnd) continue;
            // Once git has exited all it wrote is in the file.
            const bool ended = hasExited(exitIndex >= 0 && fds[exitIndex].revents != 0);
            const std::size_t bytes = readFile(ended);
            if (ended) out_.readEnd.reset();
            wait = bytes > 0 ? shortest : std::min(longestFileWait, wait * 2);
        }
    }

    // Whether git has exited: `exitSeen` where its exit is watched, else
    // asked of the system without reaping it.
    bool hasExited(bool exitSeen) const {
        if (exited_) return exitSeen;
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(control_->pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == control_->pid;
    }

    // Long output is kept where git wrote it, for a sink that keeps the bytes.
    void keepOutput(const GitCommandable::KeptOutputSink& onKept) { onKept_ = &onKept; }
    // Standard output is read into the sink's own room, or from a file in
    // memory kept where git wrote it where the sink would rather.
    void fillOutput(OutputRoom& into) { filling_ = &into; }

    // Hands on what git added to the file since the last look; returns the
    // bytes read. While git still writes (not `last`), the pages read go
    // back to the system as the reading goes on rather than all at the end,
    // unless they are handed on in place.
    std::size_t readFile(bool last) {
        std::size_t total = 0;
        for (;;) {
            const bool inPlace = filling_ ? filling_->keepsInPlace() : onKept_ && fileRead_ >= keptFrom;
            if (inPlace && outIsSealed_ && !mappingRefused_) {
                const std::size_t handed = readFileInPlace();
                total += handed;
                if (handed > 0 || !mappingRefused_) break;
            }
            const std::span<char> room =
                filling_ ? filling_->room(chunkSize_) : std::span<char>(chunk_.get(), chunkSize_);
            const ssize_t count = ::pread(out_.readEnd.get(), room.data(), room.size(), static_cast<off_t>(fileRead_));
            if (count < 0) {
                if (errno == EINTR) continue;
                throwErrno(errno, "reading git's output");
            }
            if (count == 0) break;
            fileRead_ += static_cast<std::size_t>(count);
            total += static_cast<std::size_t>(count);
            if (filling_) {
                filling_->filled(static_cast<std::size_t>(count));
            } else {
                onOutput_(std::string_view(room.data(), static_cast<std::size_t>(count)));
            }
            // A short read is where the file ends for now.
            if (static_cast<std::size_t>(count) < room.size()) break;
        }
        const std::size_t read = fileRead_ / fileReleaseStep * fileReleaseStep;
        if (!last && !mapping_ && read > fileReleased_) {
            // Best effort: where no hole can be made the pages go with the file.
            ::fallocate(out_.readEnd.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                        static_cast<off_t>(fileReleased_), static_cast<off_t>(read - fileReleased_));
            fileReleased_ = read;
        }
        return total;
    }

    // Hands on what git added as a view of the file: the sink keeps git's
    // pages instead of copying them into fresh ones of its own. Past the
    // mapping's room, or where the system refuses one, the bytes are read
    // and copied as before (`mappingRefused_`).
    std::size_t readFileInPlace() {
        struct stat file {};
        if (::fstat(out_.readEnd.get(), &file) != 0) throwErrno(errno, "reading git's output");
        const auto size = static_cast<std::size_t>(file.st_size);
        if (size <= fileRead_) return 0;
        if (!mapping_) {
            static const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
            mappedFrom_ = fileRead_ / pageSize * pageSize;
            mapping_ = FileMapping::map(out_.readEnd.get(), mappedFrom_, keptRoom);
            // The whole pages before the view were handed over in copies:
            // the file need not keep them too for as long as the view lives.
            if (mapping_ && mappedFrom_ > fileReleased_) {
                ::fallocate(out_.readEnd.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                            static_cast<off_t>(fileReleased_), static_cast<off_t>(mappedFrom_ - fileReleased_));
                fileReleased_ = mappedFrom_;
            }
        }
        const std::size_t end = std::min(size, mappedFrom_ + keptRoom);
        if (!mapping_ || fileRead_ >= end) {
            mappingRefused_ = true;
            return 0;
        }
        const std::size_t start = fileRead_;
        fileRead_ = end;
        const std::string_view bytes(mapping_->data() + (start - mappedFrom_), end - start);
        if (!filling_) {
            (*onKept_)(bytes, mapping_);
        } else if (!filling_->keep(bytes, mapping_)) {
            filling_->fill(bytes);
        }
        return end - start;
    }

    // git's wait status once it has exited; base::CancellationError when the run
    // was cancelled.
    int waitForExit() {
        if (cancelled_ || control_->wasCancelled()) {
            control_->killAndReap();
            throw base::CancellationError();
        }
        if (lines_) lines_->flush();
        const int status = control_->reap();
        if (control_->wasCancelled()) throw base::CancellationError();
        return status;
    }

    CommandResult result(int status, bool outputIsBytes) {
        std::string output = standardOutput_.take();
        if (!outputIsBytes) output = repairedUTF8(std::move(output));
        CommandResult result(std::move(output), repairedUTF8(std::move(standardError_)), exitCodeFromStatus(status));
        if (WIFSIGNALED(status)) result.stopSignal = WTERMSIG(status);
        return result;
    }

private:
    pid_t launch(const fs::path& git, std::vector<std::string>& argv, std::vector<std::string>& environment,
                 const fs::path& folder) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in_.readEnd.get(), STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out_.writeEnd.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err_.writeEnd.get(), STDERR_FILENO);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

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
        // nothing it starts (ssh asking for a password or a host key) can
        // wait on a prompt that the user of a window never sees.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

        std::vector<char*> argvPointers = pointers(argv);
        std::vector<char*> environmentPointers = pointers(environment);
        pid_t pid = -1;
        const int spawnError =
            ::posix_spawn(&pid, git.c_str(), &actions, &attributes, argvPointers.data(), environmentPointers.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (spawnError != 0) {
            // The child's change into the folder fails like a missing git
            // would: a repository folder moved or deleted must not read as
            // "no git".
            struct stat info {};
            if ((spawnError == ENOENT || spawnError == ENOTDIR) &&
                (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
                throw GitError::repositoryFolderMissing(folder.string());
            }
            throwErrno(spawnError, ("launching " + git.string()).c_str());
        }
        return pid;
    }

    void prepareInput() {
        if (!input_) return;
        if (input_->empty()) {
            in_.writeEnd.reset();
        } else if (::fcntl(in_.writeEnd.get(), F_SETFL, O_NONBLOCK) != 0) {
            throwErrno(errno, "preparing git's standard input");
        }
    }

    // Standard output is kept in place unless a sink takes it. Returns the
    // bytes read.
    std::size_t readOutput() {
        if (filling_) {
            const std::span<char> room = filling_->room(chunkSize_);
            const std::size_t count = finishRead(out_.readEnd, ::read(out_.readEnd.get(), room.data(), room.size()));
            if (count > 0) filling_->filled(count);
            return count;
        }
        if (!onOutput_) return finishRead(out_.readEnd, standardOutput_.readFrom(out_.readEnd.get()));
        const std::size_t count = finishRead(out_.readEnd, ::read(out_.readEnd.get(), chunk_.get(), chunkSize_));
        if (count > 0) onOutput_(std::string_view(chunk_.get(), count));
        return count;
    }

    // Standard error is kept and fed to the progress handler.
    void readError() {
        const std::size_t count = finishRead(err_.readEnd, ::read(err_.readEnd.get(), chunk_.get(), chunkSize_));
        if (count == 0) return;
        const std::string_view received(chunk_.get(), count);
        standardError_.append(received);
        if (lines_) lines_->feed(received);
    }

    // The bytes a read took: none when it was interrupted or found the end,
    // which closes `fd`.
    static std::size_t finishRead(base::FileDescriptor& fd, ssize_t count) {
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN) return 0;
            throwErrno(errno, "reading git's output");
        }
        if (count == 0) fd.reset();
        return static_cast<std::size_t>(count);
    }

    void writeInput() {
        const ssize_t sent =
            writeWithoutSigpipe(in_.writeEnd.get(), input_->data() + written_, input_->size() - written_);
        if (sent > 0) written_ += static_cast<std::size_t>(sent);
        if (sent < 0 && errno != EAGAIN && errno != EINTR) {
            // git stopped reading (EPIPE): it exited or needs no more input.
            if (errno != EPIPE) throwErrno(errno, "writing git's standard input");
            in_.writeEnd.reset();
        } else if (written_ == input_->size()) {
            in_.writeEnd.reset();
        }
    }

    // Paced reading: after each read of standard output the thread waits
    // until `pace_` has passed since the read began (the sink's work counts),
    // watching only for cancellation and git's exit. git's writes meanwhile go
    // into the pipe without waking anyone. A read that finds the pipe more
    // than half full shortens the pace, so git is never held up for room;
    // reads that find little lengthen it back.
    void pauseAfterRead(std::chrono::steady_clock::time_point readStart, std::size_t bytes) {
        if (bytes > outCapacity_ / 2) {
            pace_ = std::max(shortestPace, pace_ / 2);
        } else if (bytes < outCapacity_ / 8) {
            pace_ = std::min(longestPace, pace_ * 2);
        }
        const auto until = readStart + pace_;
        while (!gitExited_ && !cancelled_) {
            const auto left = until - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) return;
            const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            const timespec timeout{static_cast<time_t>(nanoseconds / 1000000000),
                                   static_cast<long>(nanoseconds % 1000000000)};
            pollfd watched[2] = {{control_->wake.get(), POLLIN, 0}, {exited_.get(), POLLIN, 0}};
            const int ready = ::ppoll(watched, exited_ ? 2 : 1, &timeout, nullptr);
            if (ready < 0) {
                if (errno == EINTR) continue;
                throwErrno(errno, "waiting for git");
            }
            if (ready == 0) return;
            if (watched[0].revents) cancelled_ = true;
            if (exited_ && watched[1].revents) gitExited_ = true;
        }
    }

    static constexpr auto longestPace = std::chrono::microseconds(2000);
    static constexpr auto shortestPace = std::chrono::microseconds(250);
    static constexpr auto shortestFileWait = std::chrono::microseconds(200);
    static constexpr auto longestFileWait = std::chrono::microseconds(2000);
    static constexpr std::size_t fileReadChunk = std::size_t{256} << 10;
    static constexpr std::size_t fileReleaseStep = std::size_t{4} << 20;
    // Output up to here is copied: a short diff keeps no mapping of its own.
    static constexpr std::size_t keptFrom = fileReadChunk;
    // Address space only, and within what a diff's text offsets can reach.
    static constexpr std::size_t keptRoom = std::size_t{1} << 30;

    const base::CancellationToken& token_;
    const GitCommandable::OutputSink& onOutput_;
    const std::function<void()>& onQuiet_;
    const bool paced_;

    // Standard output: a pipe, or for a streamed diff a file in memory
    // (`outIsFile_`) read up to `fileRead_`, its pages up to `fileReleased_`
    // given back.
    Pipe out_;
    bool outIsFile_ = false;
    bool outIsSealed_ = false;
    std::size_t fileRead_ = 0;
    std::size_t fileReleased_ = 0;
    const GitCommandable::KeptOutputSink* onKept_ = nullptr;
    OutputRoom* filling_ = nullptr;
    std::shared_ptr<const FileMapping> mapping_;
    std::size_t mappedFrom_ = 0;
    bool mappingRefused_ = false;
    Pipe err_;
    Pipe in_;
    std::size_t outCapacity_ = OutputBuffer::readChunk;
    std::optional<std::string> input_;
    std::size_t written_ = 0;

    std::shared_ptr<ChildControl> control_;
    base::FileDescriptor exited_;
    std::optional<base::CancellationToken::CallbackId> callbackId_;

    OutputBuffer standardOutput_;
    std::string standardError_;
    std::optional<LineSplitter> lines_;
    std::unique_ptr<char[]> chunk_;
    std::size_t chunkSize_ = 0;

    bool cancelled_ = false;
    bool gitExited_ = false;
    // Output arrived since `onQuiet_` last ran.
    bool unsettled_ = false;
    std::chrono::microseconds pace_ = longestPace;
};

}  // namespace

std::map<std::string, std::string> gitEnvironmentFor(const GitCommand& command) {
    // The runner reads the log in bulk too (allCommits, streamCommits).
    return overridesFor(command, command.outputIsTakenInBatches() || command.is<GitCommand::Log>(),
                        CommandRunner::defaultStallBound);
}

CommandRunner::GitLookup CommandRunner::GitLookup::standard() {
    return GitLookup{{"/usr/bin/git", "/usr/local/bin/git"}, std::nullopt};
}

CommandRunner::CommandRunner(fs::path repoURL) : CommandRunner(std::move(repoURL), GitLookup::standard()) {}

CommandRunner::CommandRunner(fs::path repoURL, GitLookup lookup, std::chrono::seconds stallBound,
                             std::optional<fs::path> gitDirectory)
    : repoURL_(std::move(repoURL)),
      gitDirectory_(std::move(gitDirectory)),
      lookup_(std::move(lookup)),
      stallBound_(stallBound) {}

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

CommandResult CommandRunner::run(const GitCommand& command, const base::CancellationToken& token) {
    return run(command, token, nullptr);
}

CommandResult CommandRunner::run(const GitCommand& command, const base::CancellationToken& token,
                                 const ProgressHandler& onProgress) {
    return execute(command, token, onProgress, nullptr);
}

CommandResult CommandRunner::runStreamingOutput(const GitCommand& command, const base::CancellationToken& token,
                                               const OutputSink& onOutput) {
    return execute(command, token, nullptr, onOutput);
}

CommandResult CommandRunner::runKeepingOutput(const GitCommand& command, const base::CancellationToken& token,
                                             const KeptOutputSink& onOutput) {
    const OutputSink copied = [&onOutput](std::string_view bytes) { onOutput(bytes, nullptr); };
    return execute(command, token, nullptr, copied, {}, false, &onOutput);
}

CommandResult CommandRunner::runFillingOutput(const GitCommand& command, const base::CancellationToken& token,
                                             OutputRoom& into) {
    return execute(command, token, nullptr, nullptr, {}, false, nullptr, &into);
}

CommandResult CommandRunner::execute(const GitCommand& command, const base::CancellationToken& token,
                                     const ProgressHandler& onProgress, const OutputSink& onOutput,
                                     const std::function<void()>& onQuiet, bool paced, const KeptOutputSink* keeping,
                                     OutputRoom* filling) {
    command.validate();
    std::vector<std::string> arguments = command.arguments();
    // A listing used whole is read in bulk like the log.
    paced = paced || command.outputIsTakenInBatches();
    std::map<std::string, std::string> overrides = overridesFor(command, paced, stallBound_);
    if (gitDirectory_ && !command.runsInNestedRepository()) {
        overrides["GIT_DIR"] = gitDirectory_->string();
        overrides["GIT_WORK_TREE"] = repoURL_.string();
    }
    refuseNulCharacters(command, arguments, overrides);
    token.throwIfCancelled();

    const fs::path git = gitLocation();
    GitRun run(token, onProgress, onOutput, onQuiet, paced);
    run.openPipes(command.stdinData(), isStreamedDiff(command, onOutput), keeping != nullptr,
                  filling && filling->keepsInPlace());
    if (keeping) run.keepOutput(*keeping);
    if (filling) run.fillOutput(*filling);
    run.spawn(git, argumentVector(git, std::move(arguments)), makeEnvironment(overrides), repoURL_);
    run.pump();
    const int status = run.waitForExit();
    return run.result(status, command.outputIsBytes());
}

void CommandRunner::produceLog(std::int64_t limit, std::vector<std::string> additionalRefs,
                               const AsyncStream<Commit>::Continuation& continuation, const base::CancellationToken& token) {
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
        // Pieces end after a NUL, so none splits a character or an
        // ill-formed sequence: each decodes as the whole output would.
        CommitRecordReader records(CommitRecordReader::Body::firstLine);
        DecodedOutputPieces pieces('\0', [&](std::string_view text) {
            records.read(text, [&](Commit&& commit) {
                if (held.empty()) {
                    heldSince = std::chrono::steady_clock::now();
                    held.reserve(heldBatch);
                }
                held.push_back(std::move(commit));
            });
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
        records.finish();
        handOver();
        continuation.finish();
    } catch (const ConsumerGone&) {
        continuation.finish();
    } catch (...) {
        continuation.finish(std::current_exception());
    }
}

std::vector<Commit> CommandRunner::allCommits(std::int64_t limit, std::vector<std::string> additionalRefs) {
    // A commit holds a few hundred bytes of its own: tens of thousands of
    // them filled in 4 KB pages cost a fault every dozen commits, and one
    // every few thousand in huge pages. Room past what the log fills is
    // address space only.
    std::vector<Commit> commits;
    reserveInHugePages(commits, static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 0, firstHistoryRoom)));
    CommitRecordReader records(CommitRecordReader::Body::firstLine);
    DecodedOutputPieces pieces('\0', [&](std::string_view text) {
        records.read(text, [&](Commit&& commit) {
            // Grown only when full: room reserved for the log's limit is not moved.
            if (commits.size() == commits.capacity()) reserveInHugePages(commits, commits.size() + 1);
            commits.push_back(std::move(commit));
        });
    });
    auto onOutput = [&](std::string_view bytes) { pieces.feed(bytes); };
    const GitCommand log = GitCommand::Log{limit, std::move(additionalRefs)};
    CommandResult result = execute(log, base::CancellationToken::none(), nullptr, onOutput, {}, true);
    if (result.exitCode != 0) throw logFailure(result);
    pieces.finish();
    records.finish();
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
    base::CancellationToken token;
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
