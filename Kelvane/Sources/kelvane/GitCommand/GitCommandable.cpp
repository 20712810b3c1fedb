/*
 * Turns git log output into a stream or list of commits and builds the streaming forms of a
 * command, all on top of run(), which returns the whole result at once. A log request goes from
 * allCommits through streamCommits to produceCommits, which parses the output and yields it in
 * batches. Failures travel inside the stream and surface when it is read.
 */
#include <kelvane/GitCommand/GitCommandable.h>

#include <kelvane/GitCommand/CommitRecordReader.h>
#include <kelvane/GitCommand/GitError.h>

#include <algorithm>

namespace kelvane {

namespace {

constexpr std::size_t batchSize = 512;

}  // namespace

std::vector<Commit> GitCommandable::commitsFromLog(std::string_view output) {
    return CommitRecordReader::readAll(output, CommitRecordReader::Body::firstLine);
}

GitError GitCommandable::logFailure(const CommandResult& result) {
    // Checked first, so that a missing repository gets its own error rather than the general log
    // failure.
    if (result.indicatesNotARepository()) return GitError::notARepository().because(result);
    return GitError::logFailed(result.standardError);
}

void GitCommandable::produceCommits(std::int64_t limit, std::vector<std::string> additionalRefs,
                                    const AsyncStream<Commit>::Continuation& continuation,
                                    const base::CancellationToken& token) {
    try {
        CommandResult result = run(GitCommand::Log{limit, std::move(additionalRefs)}, token);
        if (result.exitCode != 0) {
            continuation.finish(std::make_exception_ptr(logFailure(result)));
            return;
        }
        yieldInBatches(commitsFromLog(result.standardOutput), continuation);
        continuation.finish();
    } catch (...) {
        // Anything thrown by the run or the parsing ends the stream with that error instead of
        // escaping to the caller of streamCommits.
        continuation.finish(std::current_exception());
    }
}

void GitCommandable::yieldInBatches(std::vector<Commit> commits,
                                    const AsyncStream<Commit>::Continuation& continuation) {
    for (std::size_t i = 0; i < commits.size(); i += batchSize) {
        const auto begin = commits.begin() + static_cast<std::ptrdiff_t>(i);
        // The end is clamped for the last batch: 1200 commits go out as 512, 512 and 176.
        const auto end = commits.begin() + static_cast<std::ptrdiff_t>(std::min(commits.size(), i + batchSize));
        if (!continuation.yieldAll(std::vector<Commit>(std::make_move_iterator(begin), std::make_move_iterator(end)))) {
            // A false return ends the yielding early; produceCommits still calls finish()
            // afterwards.
            return;
        }
    }
}

CommandResult GitCommandable::runStreamingOutput(const GitCommand& command, const base::CancellationToken& token,
                                                const OutputSink& onOutput) {
    CommandResult result = run(command, token);
    // The sink gets the output in one call whatever the exit code, and no call when there is none.
    // Its view points into the result, so it must not be held past the clear below.
    if (!result.standardOutput.empty()) onOutput(result.standardOutput);
    result.standardOutput.clear();
    return result;
}

CommandResult GitCommandable::runKeepingOutput(const GitCommand& command, const base::CancellationToken& token,
                                              const KeptOutputSink& onOutput) {
    return runStreamingOutput(command, token, [&onOutput](std::string_view bytes) { onOutput(bytes, nullptr); });
}

CommandResult GitCommandable::runFillingOutput(const GitCommand& command, const base::CancellationToken& token,
                                              OutputRoom& into) {
    return runStreamingOutput(command, token, [&into](std::string_view bytes) { into.fill(bytes); });
}

AsyncStream<Commit> GitCommandable::streamCommits(std::int64_t limit, std::vector<std::string> additionalRefs) {
    auto [stream, continuation] = AsyncStream<Commit>::makeStream();
    produceCommits(limit, std::move(additionalRefs), continuation, base::CancellationToken::none());
    // A structured binding is not moved implicitly on return, hence the explicit move. The log has
    // already run to its end by now.
    return std::move(stream);
}

std::vector<Commit> GitCommandable::allCommits(std::int64_t limit, std::vector<std::string> additionalRefs) {
    AsyncStream<Commit> stream = streamCommits(limit, std::move(additionalRefs));
    std::vector<Commit> commits;
    // A failed log throws from next() after the commits already yielded; those
    // are dropped with the local list.
    while (std::optional<Commit> commit = stream.next()) commits.push_back(std::move(*commit));
    return commits;
}

}  // namespace kelvane
