#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitRepository/RenamedPaths.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace kelvane {

namespace {

using LineType = DiffLine::LineType;

// The previous path of a rename of `path` on the chosen side.
std::optional<std::string> renamedFrom(const std::map<std::string, std::string>& renames, const std::string& path) {
    auto found = renames.find(path);
    if (found == renames.end()) return std::nullopt;
    return found->second;
}

std::vector<std::string> withPreviousPaths(const std::map<std::string, std::string>& renames,
                                           const std::vector<std::string>& paths) {
    std::vector<std::string> result;
    for (const auto& path : paths) {
        result.push_back(path);
        if (auto previous = renamedFrom(renames, path)) result.push_back(*previous);
    }
    return result;
}

bool isOnlyTrailingNewlineChanges(const std::vector<DiffHunk>& hunks) {
    if (hunks.empty()) return false;
    for (const auto& hunk : hunks) {
        bool changed = false;
        for (const auto& line : hunk.lines) {
            if (line.type == LineType::unchanged) continue;
            changed = true;
            if (!trimmed(line.text()).empty()) return false;
        }
        if (!changed) return false;
    }
    return true;
}

// A staged diff that announces a new file and shows no content: what is left
// after the last line of a newly added file was unstaged.
bool isEmptyNewFile(std::string_view diff, const std::vector<DiffHunk>& hunks) {
    if (!hunks.empty()) return false;
    return diff.substr(0, 14) == "new file mode " || diff.find("\nnew file mode ") != std::string_view::npos;
}

// The unstaged diff of a file deleted from the working tree whose index
// version has become empty: all that is left to stage is the deletion.
bool isDeletionOfEmptyFile(std::string_view diff, const std::vector<DiffHunk>& hunks) {
    if (!hunks.empty()) return false;
    return diff.find("\ndeleted file mode ") != std::string_view::npos;
}

bool isDeletedInWorkingTree(const WorkingTreeFile& file) {
    return file.unstaged() && file.unstaged()->is(GitChangeType::Case::deleted);
}

bool sameHunk(const DiffHunk& a, const DiffHunk& b) {
    auto rangesA = PatchGenerator::parseHunkHeader(a.header);
    auto rangesB = PatchGenerator::parseHunkHeader(b.header);
    if (rangesA && rangesB ? *rangesA != *rangesB : a.header != b.header) return false;
    if (a.hasNoNewlineAtEnd != b.hasNoNewlineAtEnd || a.noNewlineSide != b.noNewlineSide) return false;
    if (a.lines.size() != b.lines.size()) return false;
    // Compared as git printed them: texts alike may be other bytes.
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
        if (a.lines[i].type != b.lines[i].type || a.bytesOf(a.lines[i]) != b.bytesOf(b.lines[i])) return false;
    }
    return true;
}

// `diff` when it still holds `hunk`.
std::optional<DiffMemo::Diff> holding(std::optional<DiffMemo::Diff> diff, const DiffHunk& hunk) {
    if (!diff) return std::nullopt;
    for (const auto& candidate : *diff->hunks) {
        if (sameHunk(candidate, hunk)) return diff;
    }
    return std::nullopt;
}

// Whether git's staged diff can show only blank lines once `patch` is applied
// to the index whose staged diff is `staged`. It can only when every non-blank
// text is added as often as it is removed by the two together, however git
// pairs the lines; so a count of texts proves when the cleanup has nothing to
// do without asking git for the diff again.
bool mayLeaveOnlyBlankChanges(const std::vector<DiffHunk>& staged, std::string_view patch) {
    std::unordered_map<std::string, std::int64_t> balance;
    auto count = [&balance](std::string_view text, std::int64_t by) {
        text = trimmedView(text);
        if (!text.empty()) balance[std::string(text)] += by;
    };
    for (const auto& hunk : staged) {
        for (const auto& line : hunk.lines) {
            if (line.type == LineType::added) count(hunk.bytesOf(line), 1);
            if (line.type == LineType::removed) count(hunk.bytesOf(line), -1);
        }
    }
    bool inHunk = false;
    while (!patch.empty()) {
        const auto cut = patch.find('\n');
        const std::string_view line = patch.substr(0, cut);
        if (line.starts_with("@@")) {
            inHunk = true;
        } else if (inHunk && !line.empty() && (line.front() == '+' || line.front() == '-')) {
            count(line.substr(1), line.front() == '+' ? 1 : -1);
        }
        if (cut == std::string_view::npos) break;
        patch.remove_prefix(cut + 1);
    }
    for (const auto& [text, net] : balance) {
        if (net != 0) return false;
    }
    return true;
}

}  // namespace

std::map<std::string, std::string> GitRepository::unstagedRenames() const {
    if (!indexMayHoldIntentToAdd(gitURL() / "index")) return {};
    return renamedPaths(*commandRunner_, false);
}

void GitRepository::stageFile(const std::string& path) {
    const std::lock_guard writes(*writeLock_);
    if (auto previous = renamedFrom(unstagedRenames(), path)) {
        commandRunner_->run(GitCommand::Add{path});
        if (const CommandResult failed = commandRunner_->run(GitCommand::Add{*previous}); !failed.succeeded()) {
            throw GitError::stageFailed(path).because(failed);
        }
    } else if (const CommandResult failed = commandRunner_->run(GitCommand::Add{path}); !failed.succeeded()) {
        throw GitError::stageFailed(path).because(failed);
    }
    workingTree_->invalidateIndexCache();
    eventPublisher_->send(GitEvent{GitEvent::FileStaged{path}});
}

void GitRepository::setStagedExecutable(const std::string& path, bool executable) {
    const GitCommand command = GitCommand::ChmodIndex{path, executable};
    command.validate();
    const std::lock_guard writes(*writeLock_);
    if (const CommandResult failed = commandRunner_->run(command); !failed.succeeded()) {
        throw GitError::stageFailed(path).because(failed);
    }
    workingTree_->invalidateIndexCache();
    eventPublisher_->send(GitEvent{GitEvent::FileStaged{path}});
}

void GitRepository::stageFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    const std::lock_guard writes(*writeLock_);
    const auto renames = unstagedRenames();
    if (const CommandResult failed = commandRunner_->run(GitCommand::AddPaths{withPreviousPaths(renames, paths)});
        !failed.succeeded()) {
        throw GitError::stageAllFailed().because(failed);
    }
    workingTree_->invalidateIndexCache();
    eventPublisher_->send(GitEvent{GitEvent::AllFilesStaged{}});
}

void GitRepository::stageAllFiles() {
    if (const CommandResult failed = commandRunner_->run(GitCommand::AddAll{}); !failed.succeeded()) {
        throw GitError::stageAllFailed().because(failed);
    }
    workingTree_->invalidateIndexCache();
    eventPublisher_->send(GitEvent{GitEvent::AllFilesStaged{}});
}

void GitRepository::unstageFile(const std::string& path) {
    const std::lock_guard writes(*writeLock_);
    std::optional<std::string> previous;
    if (!headHoldsNonFolderAt(*commandRunner_, path)) previous = renamedFrom(renamedPaths(*commandRunner_, true), path);
    if (previous) {
        commandRunner_->run(GitCommand::Reset{path});
        if (const CommandResult failed = commandRunner_->run(GitCommand::Reset{*previous}); !failed.succeeded()) {
            throw GitError::unstageFailed(path).because(failed);
        }
    } else if (const CommandResult failed = commandRunner_->run(GitCommand::Reset{path}); !failed.succeeded()) {
        throw GitError::unstageFailed(path).because(failed);
    }
    workingTree_->invalidateIndexCache();
    eventPublisher_->send(GitEvent{GitEvent::FileUnstaged{path}});
}

void GitRepository::unstageFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    const std::lock_guard writes(*writeLock_);
    const auto renames = renamedPaths(*commandRunner_, true);
    if (const CommandResult failed = commandRunner_->run(GitCommand::ResetPaths{withPreviousPaths(renames, paths)});
        !failed.succeeded()) {
        throw GitError::unstageAllFailed().because(failed);
    }
    workingTree_->invalidateIndexCache();
    eventPublisher_->send(GitEvent{GitEvent::AllFilesUnstaged{}});
}

void GitRepository::unstageAllFiles() {
    if (const CommandResult failed = commandRunner_->run(GitCommand::ResetAll{}); !failed.succeeded()) {
        throw GitError::unstageAllFailed().because(failed);
    }
    workingTree_->invalidateIndexCache();
    eventPublisher_->send(GitEvent{GitEvent::AllFilesUnstaged{}});
}

void GitRepository::stageHunk(const DiffHunk& hunk, const WorkingTreeFile& file) {
    const std::lock_guard writes(*writeLock_);
    if (file.unstaged() && file.unstaged()->is(GitChangeType::Case::untracked)) {
        checkIndex(file);
        throw GitError::cannotStageHunkFromUntrackedFile();
    }
    std::string patch = patchGenerator_.generatePatch(hunk, file);
    // A hunk of the unstaged diff exists only for a path in the index, so the
    // index is looked up only when the hunk is not there.
    if (!currentDiffHolding(hunk, file, false)) {
        checkIndex(file);
        throw GitError::changedSinceShown(file.path());
    }
    if (const CommandResult failed = commandRunner_->run(GitCommand::ApplyPatch{patch, true, false});
        !failed.succeeded()) {
        throw GitError::stageHunkFailed(file.path()).because(failed);
    }
    workingTree_->invalidateIndexCache();
    if (isDeletedInWorkingTree(file)) completeStagedDeletion(file.path());
    eventPublisher_->send(GitEvent{GitEvent::HunkStaged{hunk, file.path()}});
}

void GitRepository::unstageHunk(const DiffHunk& hunk, const WorkingTreeFile& file) {
    const std::lock_guard writes(*writeLock_);
    std::string patch = patchGenerator_.generateReversePatch(hunk, file);
    std::optional<DiffMemo::Diff> current = stagedDiffHolding(hunk, file);
    // The staged diff shows the path in the index unless it announces its
    // deletion; only then, or when it lacks the hunk, is the index looked up.
    if (!current || current->deletion) {
        checkIndex(file);
        if (!current) throw GitError::changedSinceShown(file.path());
        throw GitError::unstageHunkFailed(file.path());
    }
    std::vector<DiffHunk> others;
    bool skipped = false;
    for (const auto& candidate : *current->hunks) {
        if (!skipped && sameHunk(candidate, hunk)) {
            skipped = true;
        } else {
            others.push_back(candidate);
        }
    }
    const bool newFile = current->newFile;
    if (const CommandResult failed = commandRunner_->run(GitCommand::ApplyPatch{patch, true, false});
        !failed.succeeded()) {
        throw GitError::unstageHunkFailed(file.path()).because(failed);
    }
    workingTree_->invalidateIndexCache();
    // The reversed hunk cancels itself out of the counts, leaving the others;
    // with none left, a file HEAD has is back at HEAD's text.
    const bool mayClean = others.empty() ? newFile : mayLeaveOnlyBlankChanges(others, {});
    if (mayClean) cleanupAfterUnstaging(file.path());
    eventPublisher_->send(GitEvent{GitEvent::HunkUnstaged{hunk, file.path()}});
}

void GitRepository::stageLine(std::int64_t lineIndex, std::optional<std::int64_t> oldNum,
                              std::optional<std::int64_t> newNum, const DiffHunk& hunk, const WorkingTreeFile& file) {
    const std::lock_guard writes(*writeLock_);
    if (file.unstaged() && file.unstaged()->is(GitChangeType::Case::untracked)) {
        checkIndex(file);
        throw GitError::cannotStageHunkFromUntrackedFile();
    }
    // An index outside the hunk is the caller's mistake; it must not pass for success.
    if (lineIndex < 0 || static_cast<std::uint64_t>(lineIndex) >= hunk.lines.size()) {
        checkIndex(file);
        throw GitError::stageHunkFailed(file.path());
    }
    std::string patch = patchGenerator_.generateSingleLinePatch(lineIndex, hunk, file, oldNum, newNum);
    if (patch.empty()) {
        checkIndex(file);
        return;
    }
    if (!currentDiffHolding(hunk, file, false)) {
        checkIndex(file);
        throw GitError::changedSinceShown(file.path());
    }
    if (const CommandResult failed = commandRunner_->run(GitCommand::ApplyPatch{patch, true, true});
        !failed.succeeded()) {
        throw GitError::stageHunkFailed(file.path()).because(failed);
    }
    workingTree_->invalidateIndexCache();
    if (isDeletedInWorkingTree(file)) completeStagedDeletion(file.path());
    eventPublisher_->send(GitEvent{GitEvent::HunkStaged{hunk, file.path()}});
}

void GitRepository::unstageLine(std::int64_t lineIndex, std::optional<std::int64_t> oldNum,
                                std::optional<std::int64_t> newNum, const DiffHunk& hunk,
                                const WorkingTreeFile& file) {
    const std::lock_guard writes(*writeLock_);
    if (lineIndex < 0 || static_cast<std::uint64_t>(lineIndex) >= hunk.lines.size()) {
        checkIndex(file);
        throw GitError::unstageHunkFailed(file.path());
    }
    std::string patch = patchGenerator_.generateReverseSingleLinePatch(lineIndex, hunk, file, oldNum, newNum);
    if (patch.empty()) {
        checkIndex(file);
        return;
    }
    std::optional<DiffMemo::Diff> current = currentDiffHolding(hunk, file, true);
    if (!current || current->deletion) {
        checkIndex(file);
        if (!current) throw GitError::changedSinceShown(file.path());
        throw GitError::unstageHunkFailed(file.path());
    }
    if (const CommandResult failed = commandRunner_->run(GitCommand::ApplyPatch{patch, true, true});
        !failed.succeeded()) {
        throw GitError::unstageHunkFailed(file.path()).because(failed);
    }
    workingTree_->invalidateIndexCache();
    if (mayLeaveOnlyBlankChanges(*current->hunks, patch)) cleanupAfterUnstaging(file.path());
    eventPublisher_->send(GitEvent{GitEvent::HunkUnstaged{hunk, file.path()}});
}

void GitRepository::checkIndex(const WorkingTreeFile& file) {
    if (workingTree_->indexContains(file.path())) return;
    throw GitError::fileNotInIndex(file.path());
}

std::optional<DiffMemo::Diff> GitRepository::currentDiffHolding(const DiffHunk& hunk, const WorkingTreeFile& file,
                                                                bool staged) {
    const auto& change = staged ? file.staged() : file.unstaged();
    if (!change) return std::nullopt;
    const bool untracked = !staged && change->is(GitChangeType::Case::untracked);
    const std::optional<std::string> previousPath = change->previousPath();
    std::optional<DiffMemo::Diff> diff;
    if (!untracked && !previousPath) {
        if (auto state = diffMemo_->stateOf(file.path(), staged)) diff = diffMemo_->find(file.path(), staged, *state);
    }
    // The same runs as getStagedDiff and getUnstagedDiff.
    if (!diff) diff = readFileDiff(file.path(), staged, untracked, previousPath);
    return holding(std::move(diff), hunk);
}

// The staged diff holding `hunk`, for unstaging it. A path whose deletion is
// staged is compared with HEAD as a whole, as it was shown.
std::optional<DiffMemo::Diff> GitRepository::stagedDiffHolding(const DiffHunk& hunk, const WorkingTreeFile& file) {
    const auto& change = file.staged();
    if (!change) return std::nullopt;
    if (!change->is(GitChangeType::Case::deleted)) return currentDiffHolding(hunk, file, true);
    CommandResult result = commandRunner_->run(GitCommand::Diff{file.path(), true, false, true});
    if (!result.succeeded()) return std::nullopt;
    return holding(DiffMemo::Diff::read(diffParser_, result.standardOutput), hunk);
}

// Once every line of a file deleted from the working tree is staged, the
// index holds an empty file; staging the deletion itself finishes the job.
void GitRepository::completeStagedDeletion(const std::string& path) {
    CommandResult result = commandRunner_->run(GitCommand::Diff{path, false, false, false});
    if (!result.succeeded()) return;
    if (!isDeletionOfEmptyFile(result.standardOutput, diffParser_.parse(result.standardOutput))) return;
    commandRunner_->run(GitCommand::Add{path});
    workingTree_->invalidateIndexCache();
}

// After a hunk or line left the index: when all that stays staged for the
// path is blank lines, or an empty file that HEAD does not have, the path
// leaves the index altogether.
void GitRepository::cleanupAfterUnstaging(const std::string& path) {
    CommandResult result = commandRunner_->run(GitCommand::Diff{path, true, false, false});
    if (!result.succeeded()) return;
    std::vector<DiffHunk> hunks = diffParser_.parse(result.standardOutput);
    if (!isOnlyTrailingNewlineChanges(hunks) && !isEmptyNewFile(result.standardOutput, hunks)) return;
    commandRunner_->run(GitCommand::Reset{path});
    workingTree_->invalidateIndexCache();
}

}  // namespace kelvane
