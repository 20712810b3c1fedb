#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/Diffing/RangeDiff.h>
#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/GitCommand/GitError.h>

namespace kelvane {

namespace {

std::string_view trimNewlines(std::string_view text) {
    while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::string> GitRepository::mergeBase(const std::string& first, const std::string& second) {
    const CommandResult result = commandRunner_->run(GitCommand::MergeBase{first, second});
    if (result.exitCode == 0) {
        std::string hash = trimmed(result.standardOutput);
        if (hash.empty()) return std::nullopt;
        return hash;
    }
    // git's answer for two histories without a common ancestor.
    if (result.exitCode == 1 && result.standardError.empty()) return std::nullopt;
    throw GitError::historyFailed(result.standardError);
}

std::vector<Commit> GitRepository::fileHistory(const std::string& path, const std::string& range, std::int64_t limit) {
    const CommandResult result = commandRunner_->run(GitCommand::FileHistory{range, path, limit});
    if (result.exitCode != 0) throw GitError::historyFailed(result.standardError);

    std::vector<Commit> commits;
    std::string_view output = result.standardOutput;
    while (!output.empty()) {
        const auto end = output.find('\x1e');
        const std::string_view piece = trimNewlines(output.substr(0, end));
        output = end == std::string_view::npos ? std::string_view{} : output.substr(end + 1);
        if (piece.empty()) continue;
        try {
            commits.push_back(Commit::parse(piece));
        } catch (const GitError&) {
            // A short record is skipped; the others still make a history.
        }
    }
    return commits;
}

std::vector<RangeDiffEntry> GitRepository::rangeDiff(const std::string& base, const std::string& oldTip,
                                                      const std::string& newTip, std::optional<std::int64_t> creationFactor,
                                                      bool includePatches) {
    const GitCommand oldRun = GitCommand::PatchSeries{base, oldTip};
    const GitCommand newRun = GitCommand::PatchSeries{base, newTip};
    const CommandResult before = commandRunner_->run(oldRun);
    if (before.exitCode != 0) throw GitError::historyFailed(before.standardError);
    const CommandResult after = commandRunner_->run(newRun);
    if (after.exitCode != 0) throw GitError::historyFailed(after.standardError);
    return RangeDiff::compare(before.standardOutput, after.standardOutput,
                              creationFactor.value_or(RangeDiff::defaultCreationFactor), includePatches);
}

}  // namespace kelvane
