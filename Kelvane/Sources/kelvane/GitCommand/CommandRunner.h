#pragma once

#include <kelvane/GitCommand/GitCommandable.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelvane {

// The only place that starts git. Each run starts one git process in the
// repository folder and blocks the calling thread until git exits; runs from
// several threads proceed side by side (nothing serialises them).
class CommandRunner final : public GitCommandable {
public:
    // Called with each line of git's standard error as it arrives (lines end at
    // LF or CR, so every redraw of a progress meter is a line); on the running
    // thread.
    using ProgressHandler = std::function<void(const std::string& line)>;

    // Where git is looked for: each candidate in order (the first executable
    // regular file wins), then the absolute directories of a PATH value. The first location
    // found is kept for the runner's life; a failed lookup keeps nothing.
    struct GitLookup {
        std::vector<std::filesystem::path> candidates;
        // The PATH to search; the process's own PATH at lookup time when absent.
        std::optional<std::string> searchPath;

        static GitLookup standard();
    };

    // How long a run that reaches a remote may receive nothing before git
    // gives up on it (HTTP's low-speed limit; the keep-alive of the ssh
    // command the runner hands git).
    static constexpr std::chrono::seconds defaultStallBound{60};

    explicit CommandRunner(std::filesystem::path repoURL);
    // With `gitDirectory`, git is told the repository (GIT_DIR) and that
    // `repoURL` is its work tree, for a repository git would not find there.
    CommandRunner(std::filesystem::path repoURL, GitLookup lookup,
                  std::chrono::seconds stallBound = defaultStallBound,
                  std::optional<std::filesystem::path> gitDirectory = std::nullopt);
    // Stops (kills) the logs still being streamed and waits for their threads.
    ~CommandRunner() override;

    CommandRunner(const CommandRunner&) = delete;
    CommandRunner& operator=(const CommandRunner&) = delete;

    using GitCommandable::run;

    // Cancelling `token` kills git, reaps it and throws base::CancellationError.
    // A repository folder that is no longer there throws
    // GitError::repositoryFolderMissing; git is not started.
    // Standard input is /dev/null unless the command has input bytes. The
    // result's exit code is git's exit status, or 128 + the signal number when
    // a signal ended git.
    CommandResult run(const GitCommand& command, const base::CancellationToken& token) override;
    CommandResult run(const GitCommand& command, const base::CancellationToken& token, const ProgressHandler& onProgress);
    CommandResult runStreamingOutput(const GitCommand& command, const base::CancellationToken& token,
                                     const OutputSink& onOutput) override;
    // Where more than two cores run the program, git writes into a file in
    // memory, and its output past the first 256 KB is handed over there.
    CommandResult runKeepingOutput(const GitCommand& command, const base::CancellationToken& token,
                                   const KeptOutputSink& onOutput) override;
    // Reads standard output straight into the room `into` gives, or, for a
    // room that keeps bytes in place, hands it over where git wrote it.
    CommandResult runFillingOutput(const GitCommand& command, const base::CancellationToken& token,
                                   OutputRoom& into) override;

    // Returns at once; the log runs on a thread of the runner. The producer
    // runs to its end even when the consumer stops reading.
    AsyncStream<Commit> streamCommits(std::int64_t limit, std::vector<std::string> additionalRefs) override;
    // Reads and parses on the calling thread while git writes: no hand-over
    // between threads, and the commits are built where they are kept.
    std::vector<Commit> allCommits(std::int64_t limit, std::vector<std::string> additionalRefs) override;

    const std::filesystem::path& repoURL() const { return repoURL_; }

private:
    std::filesystem::path gitLocation();
    // `onQuiet` runs once git has written nothing for a few milliseconds
    // after some output, so a sink that holds output back can pass it on.
    // `paced` reads standard output every few milliseconds from a large pipe
    // instead of at each write: for git's long outputs written a record at a
    // time, each wake of this thread costs git more than the bytes.
    CommandResult execute(const GitCommand& command, const base::CancellationToken& token, const ProgressHandler& onProgress,
                          const OutputSink& onOutput, const std::function<void()>& onQuiet = {},
                          bool paced = false, const KeptOutputSink* keeping = nullptr, OutputRoom* filling = nullptr);
    // Parses the log while git still writes it; yields only once git exited 0.
    void produceLog(std::int64_t limit, std::vector<std::string> additionalRefs,
                    const AsyncStream<Commit>::Continuation& continuation, const base::CancellationToken& token);

    struct Producer {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        base::CancellationToken token;
    };
    void joinFinishedProducers();

    const std::filesystem::path repoURL_;
    const std::optional<std::filesystem::path> gitDirectory_;
    const GitLookup lookup_;
    const std::chrono::seconds stallBound_;

    std::mutex gitMutex_;
    std::optional<std::filesystem::path> cachedGitPath_;

    std::mutex producersMutex_;
    std::list<Producer> producers_;
};

}  // namespace kelvane
