#pragma once

#include <kelvane/GitCommand/GitCommandable.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

namespace kelvane {

// Runs the commands that write a repository's index, refs or configuration
// one at a time: two such git processes side by side make one of them fail on
// git's lock file. Reads pass straight through and stay parallel. Network
// commands that only move remote-tracking refs are not held up behind, nor
// hold up, local writes.
class WriteSerialisingRunner final : public GitCommandable {
public:
    // Recursive, so that an operation can hold it across a check and the
    // write that depends on it.
    using Lock = std::recursive_mutex;

    // The one lock of the repository at `workingTree`, shared by every runner
    // of the process that works there.
    static std::shared_ptr<Lock> lockFor(const std::filesystem::path& workingTree);

    // Commands that change the index (and so what its cached listing says).
    static bool writesIndex(const GitCommand& command);
    // Those, plus the working-tree patches and the commands that write only
    // refs or configuration.
    static bool writesLocalState(const GitCommand& command);

    // `afterWrite` runs after each successful index write, the lock still held.
    // `indexLock` is the repository's `index.lock`: an index write that fails
    // while another git holds it is told so in its words.
    WriteSerialisingRunner(std::shared_ptr<GitCommandable> inner, std::shared_ptr<Lock> lock,
                           std::function<void()> afterWrite = {}, std::filesystem::path indexLock = {});

    using GitCommandable::run;
    CommandResult run(const GitCommand& command, const base::CancellationToken& token) override;
    CommandResult runStreamingOutput(const GitCommand& command, const base::CancellationToken& token,
                                     const OutputSink& onOutput) override;
    CommandResult runKeepingOutput(const GitCommand& command, const base::CancellationToken& token,
                                   const KeptOutputSink& onOutput) override;
    CommandResult runFillingOutput(const GitCommand& command, const base::CancellationToken& token,
                                   OutputRoom& into) override;
    AsyncStream<Commit> streamCommits(std::int64_t limit, std::vector<std::string> additionalRefs) override;
    std::vector<Commit> allCommits(std::int64_t limit, std::vector<std::string> additionalRefs) override;

    const std::shared_ptr<Lock>& lock() const { return lock_; }

private:
    // `runInner`, under the lock when `command` writes.
    CommandResult serialised(const GitCommand& command, const std::function<CommandResult()>& runInner);
    void nameHeldIndexLock(CommandResult& result) const;

    const std::shared_ptr<GitCommandable> inner_;
    const std::shared_ptr<Lock> lock_;
    const std::function<void()> afterWrite_;
    const std::filesystem::path indexLock_;
};

}  // namespace kelvane
