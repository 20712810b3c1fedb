#pragma once

#include <kelvane/Extensions/AsyncStream.h>
#include <base/CancellationToken.h>
#include <kelvane/Extensions/FileMapping.h>
#include <kelvane/GitCommand/CommandResult.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitCommand/GitCommand.h>
#include <kelvane/GitCommand/OutputRoom.h>
#include <kelvane/Models/Commit.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// What the repository and the readers hold to run git; tests substitute fakes.
class GitCommandable {
public:
    virtual ~GitCommandable() = default;

    // Runs one command to its end. A non-zero exit is not an error: it is in
    // the result. Throws GitError (git not found, refused names),
    // std::invalid_argument (an argument holding a NUL), std::system_error
    // (launch failure) or base::CancellationError.
    virtual CommandResult run(const GitCommand& command, const base::CancellationToken& token) = 0;

    CommandResult run(const GitCommand& command) { return run(command, base::CancellationToken::none()); }

    // Receives standard output in pieces, in order.
    using OutputSink = std::function<void(std::string_view bytes)>;
    // Runs like `run` but hands standard output to `onOutput` as git writes
    // it, so a reader can parse while git still works; the result's standard
    // output is then empty. The pieces are raw bytes, cut anywhere. This
    // default runs to the end and hands over the whole (decoded) output once.
    virtual CommandResult runStreamingOutput(const GitCommand& command, const base::CancellationToken& token,
                                             const OutputSink& onOutput);

    // Receives standard output in pieces, in order, each with the mapping it
    // lies in when it stays readable there after the call (else null).
    using KeptOutputSink =
        std::function<void(std::string_view bytes, const std::shared_ptr<const FileMapping>& mapping)>;
    // Like `runStreamingOutput`, but a runner may hand long output over where
    // git wrote it, so that a reader keeping the bytes need not copy them.
    // This default hands every piece over as `runStreamingOutput` does.
    virtual CommandResult runKeepingOutput(const GitCommand& command, const base::CancellationToken& token,
                                           const KeptOutputSink& onOutput);

    // Like `runStreamingOutput`, but standard output lands in the room
    // `into` gives, piece by piece, cut anywhere. This default copies each
    // piece `runStreamingOutput` hands over into it.
    virtual CommandResult runFillingOutput(const GitCommand& command, const base::CancellationToken& token,
                                           OutputRoom& into);

    // The commit list of `git log` (GitCommand::Log) as parsed commits. The
    // stream finishes normally, with the error the run threw, or with
    // GitError::logFailed carrying git's untouched standard error when git
    // exits non-zero. This default runs the log on the calling thread and
    // returns a stream that is already complete; the real runner produces
    // on a thread of its own.
    virtual AsyncStream<Commit> streamCommits(std::int64_t limit, std::vector<std::string> additionalRefs);

    // The same list whole, on the calling thread: what the stream yields, or
    // the error it ends with. This default drains streamCommits.
    virtual std::vector<Commit> allCommits(std::int64_t limit, std::vector<std::string> additionalRefs);

protected:
    // Runs the log through `run` and feeds the outcome into `continuation`,
    // finishing it in every case.
    void produceCommits(std::int64_t limit, std::vector<std::string> additionalRefs,
                        const AsyncStream<Commit>::Continuation& continuation, const base::CancellationToken& token);
    // Hands commits over a few hundred at a time, so the consumer wakes once
    // per batch; stops early when the consumer has gone.
    static void yieldInBatches(std::vector<Commit> commits, const AsyncStream<Commit>::Continuation& continuation);

public:
    // The commits of a log's whole standard output, each with the first line
    // of its body. Throws GitError::logFailed for a record git could not have
    // written (see CommitRecordReader).
    static std::vector<Commit> commitsFromLog(std::string_view output);
    // The error of a failed log: notARepository when git found none,
    // else logFailed with git's untouched standard error.
    static GitError logFailure(const CommandResult& result);
};

}  // namespace kelvane
