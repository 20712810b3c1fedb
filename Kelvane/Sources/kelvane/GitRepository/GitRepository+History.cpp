/*
 * Answers questions about commit history by running git and turning its output into values. The
 * queries here send no event and drop no cache. A failed run becomes a history error carrying
 * git's standard error, while two histories without a common ancestor give an empty result
 * instead.
 */
#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/Diffing/RangeDiff.h>
#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/GitCommand/CommitRecordReader.h>
#include <kelvane/GitCommand/GitError.h>

namespace kelvane {

std::optional<std::string> GitRepository::mergeBase(const std::string& first, const std::string& second) {
    const CommandResult result = commandRunner_->run(GitCommand::MergeBase{first, second});
    if (result.exitCode == 0) {
        std::string hash = trimmed(result.standardOutput);
        if (hash.empty()) return std::nullopt;
        return hash;
    }
    // git's answer for two histories without a common ancestor.
    if (result.exitCode == 1 && result.standardError.empty()) return std::nullopt;
    // Exit code 1 with text on standard error lands here too, so a real failure is not mistaken
    // for unrelated histories.
    throw GitError::historyFailed(result.standardError);
}

std::vector<Commit> GitRepository::fileHistory(const std::string& path, const std::string& range, std::int64_t limit) {
    const CommandResult result = commandRunner_->run(GitCommand::FileHistory{range, path, limit});
    if (result.exitCode != 0) throw GitError::historyFailed(result.standardError);
    return CommitRecordReader::readAll(result.standardOutput, CommitRecordReader::Body::whole);
}

std::vector<RangeDiffEntry> GitRepository::rangeDiff(const std::string& base, const std::string& oldTip,
                                                      const std::string& newTip, std::optional<std::int64_t> creationFactor,
                                                      bool includePatches) {
    const GitCommand oldRun = GitCommand::PatchSeries{base, oldTip};
    const GitCommand newRun = GitCommand::PatchSeries{base, newTip};
    // The runs go one after the other, and a failure of the old series throws before the new one
    // is started.
    const CommandResult before = commandRunner_->run(oldRun);
    if (before.exitCode != 0) throw GitError::historyFailed(before.standardError);
    const CommandResult after = commandRunner_->run(newRun);
    if (after.exitCode != 0) throw GitError::historyFailed(after.standardError);
    // Only an absent factor takes the default; a given 0 is passed on as 0.
    return RangeDiff::compare(before.standardOutput, after.standardOutput,
                              creationFactor.value_or(RangeDiff::defaultCreationFactor), includePatches);
}

}  // namespace kelvane
