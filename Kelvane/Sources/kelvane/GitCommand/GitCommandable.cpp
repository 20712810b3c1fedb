#include <kelvane/GitCommand/GitCommandable.h>

#include <kelvane/Extensions/HugePages.h>
#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/GitCommand/GitError.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kelvane {

namespace {

// The length of the line break starting at `i`, or 0: LF, CR, VT, FF, NEL,
// LINE SEPARATOR and PARAGRAPH SEPARATOR each count alone.
std::size_t lineBreakLength(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char c = byte(i);
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') return 1;
    if (c == 0xC2 && i + 1 < text.size() && byte(i + 1) == 0x85) return 2;
    if (c == 0xE2 && i + 2 < text.size() && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) {
        return 3;
    }
    return 0;
}

// The line without white space or line breaks at its ends. Plain ASCII ends,
// by far the usual case, are settled here without copying.
std::string_view trimmedLine(std::string_view line, std::string& storage) {
    auto isAsciiSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!line.empty() && isAsciiSpace(line.front())) line.remove_prefix(1);
    while (!line.empty() && isAsciiSpace(line.back())) line.remove_suffix(1);
    if (line.empty()) return line;
    if (static_cast<unsigned char>(line.front()) < 0x80 && static_cast<unsigned char>(line.back()) < 0x80) return line;
    storage = trimmed(line);
    return storage;
}

constexpr std::size_t batchSize = 512;

// Whether any of the 16 bytes at `bytes` can begin a line break: LF to CR, or
// the lead byte of NEL (C2) or of the line and paragraph separators (E2).
// Most of a log is none of these, and is passed over 16 bytes at a time.
bool mayBreakLineIn16(const char* bytes) {
    using Block = unsigned char __attribute__((vector_size(16)));
    Block block;
    std::memcpy(&block, bytes, sizeof block);
    // Unsigned bytes wrap, so one comparison finds LF to CR.
    const auto hits = (block - 0x0A <= 0x03) | (block == 0xC2) | (block == 0xE2);
    std::uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// Hands each commit of a log's output to `emit`, in order.
template <typename Emit>
void parseLogRecords(std::string_view output, Emit&& emit) {
    std::string storage;
    std::size_t start = 0;
    auto take = [&](std::size_t end) {
        std::string_view line = trimmedLine(output.substr(start, end - start), storage);
        if (line.empty()) return;
        // A later line of a multi-line body is not a record of its own.
        if (auto commit = Commit::tryParse(line)) emit(std::move(*commit));
    };
    constexpr std::size_t blockSize = 16;
    for (std::size_t i = 0; i < output.size();) {
        if (output.size() - i >= blockSize && !mayBreakLineIn16(output.data() + i)) {
            i += blockSize;
            continue;
        }
        // Byte by byte through this block; a break may run past its end.
        const std::size_t blockEnd = std::min(output.size(), i + blockSize);
        while (i < blockEnd) {
            const auto c = static_cast<unsigned char>(output[i]);
            std::size_t length = (c > '\r' && c != 0xC2 && c != 0xE2) ? 0 : lineBreakLength(output, i);
            if (length == 0) {
                ++i;
                continue;
            }
            take(i);
            i += length;
            start = i;
        }
    }
    take(output.size());
}

}  // namespace

std::vector<Commit> GitCommandable::commitsFromLog(std::string_view output) {
    std::vector<Commit> commits;
    // One record per line feed at most, so the list never grows while it fills.
    commits.reserve(countOf(output, '\n') + 1);
    parseLogRecords(output, [&](Commit&& commit) { commits.push_back(std::move(commit)); });
    return commits;
}

void GitCommandable::appendCommitsFromLog(std::string_view output, std::vector<Commit>& commits) {
    // Grown only when full: room reserved for the log's limit is not moved
    // for the lines a piece might hold.
    parseLogRecords(output, [&](Commit&& commit) {
        if (commits.size() == commits.capacity()) reserveInHugePages(commits, commits.size() + 1);
        commits.push_back(std::move(commit));
    });
}

GitError GitCommandable::logFailure(const CommandResult& result) {
    if (result.indicatesNotARepository()) return GitError::notARepository().because(result);
    return GitError::logFailed(result.standardError);
}

void GitCommandable::produceCommits(std::int64_t limit, std::vector<std::string> additionalRefs,
                                    const AsyncStream<Commit>::Continuation& continuation,
                                    const CancellationToken& token) {
    try {
        CommandResult result = run(GitCommand::Log{limit, std::move(additionalRefs)}, token);
        if (result.exitCode != 0) {
            continuation.finish(std::make_exception_ptr(logFailure(result)));
            return;
        }
        yieldInBatches(commitsFromLog(result.standardOutput), continuation);
        continuation.finish();
    } catch (...) {
        continuation.finish(std::current_exception());
    }
}

void GitCommandable::yieldInBatches(std::vector<Commit> commits,
                                    const AsyncStream<Commit>::Continuation& continuation) {
    for (std::size_t i = 0; i < commits.size(); i += batchSize) {
        const auto begin = commits.begin() + static_cast<std::ptrdiff_t>(i);
        const auto end = commits.begin() + static_cast<std::ptrdiff_t>(std::min(commits.size(), i + batchSize));
        if (!continuation.yieldAll(std::vector<Commit>(std::make_move_iterator(begin), std::make_move_iterator(end)))) {
            return;
        }
    }
}

CommandResult GitCommandable::runStreamingOutput(const GitCommand& command, const CancellationToken& token,
                                                const OutputSink& onOutput) {
    CommandResult result = run(command, token);
    if (!result.standardOutput.empty()) onOutput(result.standardOutput);
    result.standardOutput.clear();
    return result;
}

CommandResult GitCommandable::runKeepingOutput(const GitCommand& command, const CancellationToken& token,
                                              const KeptOutputSink& onOutput) {
    return runStreamingOutput(command, token, [&onOutput](std::string_view bytes) { onOutput(bytes, nullptr); });
}

AsyncStream<Commit> GitCommandable::streamCommits(std::int64_t limit, std::vector<std::string> additionalRefs) {
    auto [stream, continuation] = AsyncStream<Commit>::makeStream();
    produceCommits(limit, std::move(additionalRefs), continuation, CancellationToken::none());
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
