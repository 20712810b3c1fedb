/*
 * Turns the text of one git log run into commits and hands them to a stream. streamCommits makes
 * the stream and calls produceCommits, which runs the Log command, parses its whole output with
 * commitsFromLog and yields the result in batches. A failed run or an exception inside
 * produceCommits reaches the consumer through the continuation's finish, not the caller.
 */
#include "GitCommand/GitCommandable.h"

#include "Extensions/StringExtensions.h"
#include "GitCommand/GitError.h"

namespace kelvane {

namespace {

// The length of the line break starting at `i`, or 0: LF, CR, VT, FF, NEL,
// LINE SEPARATOR and PARAGRAPH SEPARATOR each count alone.
std::size_t lineBreakLength(std::string_view text, std::size_t i) {
    // Plain char may be signed; a byte such as 0xC2 would then be negative and never match.
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char c = byte(i);
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') return 1;
    if (c == 0xC2 && i + 1 < text.size() && byte(i + 1) == 0x85) return 2;
    if (c == 0xE2 && i + 2 < text.size() && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) {
        return 3;
    }
    return 0;
}

constexpr std::size_t batchSize = 512;

}  // namespace

std::vector<Commit> GitCommandable::commitsFromLog(std::string_view output) {
    std::vector<Commit> commits;
    std::size_t start = 0;
    // Parses the piece from `start` up to `end` and drops blank ones, so CR LF, counted as two
    // breaks, adds nothing for the gap between them.
    auto take = [&](std::size_t end) {
        if (end == start) return;
        std::string line = trimmed(output.substr(start, end - start));
        if (line.empty()) return;
        try {
            commits.push_back(Commit::parse(line));
        } catch (const GitError&) {
            // A later line of a multi-line body: not a record of its own.
        }
    };
    for (std::size_t i = 0; i < output.size();) {
        std::size_t length = lineBreakLength(output, i);
        if (length == 0) {
            ++i;
            continue;
        }
        take(i);
        i += length;
        start = i;
    }
    // The last line may have no break after it, so the loop alone would lose it.
    take(output.size());
    return commits;
}

void GitCommandable::produceCommits(std::int64_t limit, std::vector<std::string> additionalRefs,
                                    const AsyncStream<Commit>::Continuation& continuation,
                                    const CancellationToken& token) {
    try {
        CommandResult result = run(GitCommand::Log{limit, std::move(additionalRefs)}, token);
        if (result.exitCode != 0) {
            continuation.finish(std::make_exception_ptr(GitError::logFailed(result.standardError)));
            return;
        }
        std::vector<Commit> commits = commitsFromLog(result.standardOutput);
        // Batches wake the consumer once per few hundred commits, not per commit.
        for (std::size_t i = 0; i < commits.size(); i += batchSize) {
            // The last batch may be short: 1300 commits go out as 512, 512 and 276.
            std::size_t end = std::min(commits.size(), i + batchSize);
            std::vector<Commit> batch(std::make_move_iterator(commits.begin() + static_cast<std::ptrdiff_t>(i)),
                                      std::make_move_iterator(commits.begin() + static_cast<std::ptrdiff_t>(end)));
            if (!continuation.yieldAll(std::move(batch))) break;
        }
        continuation.finish();
    } catch (...) {
        continuation.finish(std::current_exception());
    }
}

// The log is run, parsed and yielded before this returns, so the stream is already finished when
// the caller gets it.
AsyncStream<Commit> GitCommandable::streamCommits(std::int64_t limit, std::vector<std::string> additionalRefs) {
    auto [stream, continuation] = AsyncStream<Commit>::makeStream();
    produceCommits(limit, std::move(additionalRefs), continuation, CancellationToken::none());
    return std::move(stream);
}

}  // namespace kelvane
