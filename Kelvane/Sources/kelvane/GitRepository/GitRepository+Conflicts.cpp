#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/ObjectCache/CacheKey.h>
#include <base/WholeFile.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// Entries of the git directory that record an operation in progress.
constexpr const char* mergeHeadFile = "MERGE_HEAD";
constexpr const char* cherryPickHeadFile = "CHERRY_PICK_HEAD";
constexpr const char* revertHeadFile = "REVERT_HEAD";
constexpr const char* rebaseHeadFile = "REBASE_HEAD";
constexpr const char* rebaseMergeFolder = "rebase-merge";
constexpr const char* rebaseApplyFolder = "rebase-apply";
constexpr const char* mergeMessageFile = "MERGE_MSG";
// A cherry-pick or revert of several commits keeps what is left to do here;
// it outlives the head file once a stopped step is committed by hand.
constexpr const char* sequencerFolder = "sequencer";

constexpr const char* conflictMarker = "<<<<<<< ";

bool entryExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// The whole file as UTF-8 text; none when it is not a regular file, cannot be
// read or is not UTF-8.
std::optional<std::string> readText(const fs::path& path, base::WholeFile::Link link = base::WholeFile::Link::follow) {
    std::optional<base::WholeFile> contents;
    try {
        contents = base::WholeFile::read(path, link);
    } catch (const fs::filesystem_error&) {
        return std::nullopt;
    }
    if (!contents || !isValidUTF8(contents->bytes)) return std::nullopt;
    return std::move(contents->bytes);
}

// The branch as the user names it: "refs/heads/feature/day" is
// "feature/day", never its last piece "day", which may be another branch.
std::string branchName(const std::string& name) {
    constexpr std::string_view heads = "refs/heads/";
    return name.starts_with(heads) ? name.substr(heads.size()) : name;
}

const char* headFile(ConflictOperation operation) {
    switch (operation) {
        case ConflictOperation::merge: return mergeHeadFile;
        case ConflictOperation::cherryPick: return cherryPickHeadFile;
        case ConflictOperation::revert: return revertHeadFile;
        case ConflictOperation::rebase: return rebaseHeadFile;
    }
    return mergeHeadFile;
}

// The operation of a sequence that still has steps to do, read from the verb
// of its next step as git itself reads it; none when nothing is left.
std::optional<ConflictOperation> sequencerOperation(const fs::path& gitDirectory) {
    const auto todo = readText(gitDirectory / sequencerFolder / "todo");
    if (!todo) return std::nullopt;
    std::istringstream lines(*todo);
    for (std::string line; std::getline(lines, line);) {
        const std::string step = trimmed(line);
        if (step.empty() || step.front() == '#') continue;
        const std::string verb = step.substr(0, step.find_first_of(" \t"));
        if (verb == "pick" || verb == "p") return ConflictOperation::cherryPick;
        if (verb == "revert") return ConflictOperation::revert;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ConflictOperation> GitRepository::conflictOperation() {
    const fs::path gitDirectory = gitURL();
    if (entryExists(gitDirectory / mergeHeadFile)) return ConflictOperation::merge;
    if (entryExists(gitDirectory / cherryPickHeadFile)) return ConflictOperation::cherryPick;
    if (entryExists(gitDirectory / revertHeadFile)) return ConflictOperation::revert;
    if (entryExists(gitDirectory / rebaseMergeFolder)) return ConflictOperation::rebase;
    if (entryExists(gitDirectory / rebaseApplyFolder)) return ConflictOperation::rebase;
    return sequencerOperation(gitDirectory);
}

std::optional<std::string> GitRepository::theirsCommitHash() {
    const auto operation = conflictOperation();
    if (!operation) return std::nullopt;
    const auto text = readText(gitURL() / headFile(*operation));
    if (!text) return std::nullopt;
    return trimmed(*text);
}

std::optional<std::string> GitRepository::theirsBranchName() {
    const auto operation = conflictOperation();
    if (!operation) return std::nullopt;
    switch (*operation) {
        case ConflictOperation::merge: return mergeMessageBranchName();
        case ConflictOperation::rebase: return rebaseHeadName();
        case ConflictOperation::cherryPick:
        case ConflictOperation::revert: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> GitRepository::mergeMessageBranchName() {
    const auto text = readText(gitURL() / mergeMessageFile);
    if (!text) return std::nullopt;
    const auto open = text->find('\'');
    if (open == std::string::npos) return std::nullopt;
    const auto close = text->find('\'', open + 1);
    if (close == std::string::npos) return std::nullopt;
    return branchName(text->substr(open + 1, close - open - 1));
}

std::optional<std::string> GitRepository::rebaseStateValue(const std::string& name) {
    const auto text = readText(gitURL() / rebaseMergeFolder / name);
    if (!text) return std::nullopt;
    std::string value = trimmed(*text);
    if (value.empty()) return std::nullopt;
    return value;
}

std::optional<std::string> GitRepository::rebaseHeadName() {
    const auto value = rebaseStateValue("head-name");
    if (!value) return std::nullopt;
    return branchName(*value);
}

std::optional<std::string> GitRepository::rebaseOnto() {
    return rebaseStateValue("onto");
}

std::optional<std::string> GitRepository::rebaseOriginalHead() {
    return rebaseStateValue("orig-head");
}

std::unordered_set<std::string> GitRepository::getConflictedFiles() {
    const WorkingTreeStatus status = workingTree_->workingTreeStatus();
    std::unordered_set<std::string> conflicted = status.conflictedFiles();
    if (!conflictOperation()) return conflicted;

    // git forgets a conflict once the file is staged; markers still in a staged
    // working copy mean the user staged it unresolved.
    for (const auto& [path, file] : status.files()) {
        if (conflicted.count(path) != 0 || !file.staged()) continue;
        // Never through a link: it could lead anywhere outside the tree.
        const auto text = readText(url_ / path, base::WholeFile::Link::refuse);
        if (text && text->find(conflictMarker) != std::string::npos) conflicted.insert(path);
    }
    return conflicted;
}

std::vector<std::string> GitRepository::resolvedFiles() {
    const CommandResult result = commandRunner_->run(GitCommand::LsFilesResolveUndo{});
    if (result.exitCode != 0) throw GitError::workingTreeStatusFailed().because(result);
    // "<mode> <blob> <stage>\t<path>", one per side the conflict had.
    std::set<std::string> paths;
    std::string_view output = result.standardOutput;
    while (!output.empty()) {
        const std::size_t end = std::min(output.find('\0'), output.size());
        const std::string_view entry = output.substr(0, end);
        output.remove_prefix(std::min(end + 1, output.size()));
        const std::size_t tab = entry.find('\t');
        if (tab != std::string_view::npos && tab + 1 < entry.size()) paths.emplace(entry.substr(tab + 1));
    }
    // git keeps that record after the commit that took the resolution (until
    // a checkout), so only a resolution still staged, not yet in HEAD, would
    // be lost.
    if (paths.empty()) return {};
    const CommandResult staged = commandRunner_->run(GitCommand::StagedNames{});
    if (staged.exitCode != 0) throw GitError::workingTreeStatusFailed().because(staged);
    std::vector<std::string> lost;
    for (std::string_view name : splitDroppingEmpty(staged.standardOutput, '\0')) {
        if (paths.contains(std::string(name))) lost.emplace_back(name);
    }
    std::sort(lost.begin(), lost.end());
    return lost;
}

void GitRepository::abortOperation() {
    const auto operation = conflictOperation();
    if (!operation) return;
    eventPublisher_->send(GitEvent{GitEvent::StartAbortingOperation{}});

    GitCommand command = [&]() -> GitCommand {
        switch (*operation) {
            case ConflictOperation::merge: return GitCommand::MergeAbort{};
            case ConflictOperation::cherryPick: return GitCommand::CherryPickAbort{};
            case ConflictOperation::revert: return GitCommand::RevertAbort{};
            case ConflictOperation::rebase: return GitCommand::RebaseAbort{};
        }
        return GitCommand::MergeAbort{};
    }();
    // Where a sequence began. git does not go back there once a step was
    // committed outside it ("you seem to have moved HEAD"), yet an abort
    // means the whole sequence: the commits it made go too.
    std::optional<std::string> sequenceStart;
    if (*operation == ConflictOperation::cherryPick || *operation == ConflictOperation::revert) {
        if (const auto head = readText(gitURL() / sequencerFolder / "head")) sequenceStart = trimmed(*head);
    }
    const CommandResult result = commandRunner_->run(command);
    // A failed abort may still have moved HEAD or rewritten the index part way.
    invalidateHeadRefsCommitsAndIndex();
    if (result.exitCode != 0) throw GitError::operationAbortFailed(*operation, result.failureDescription());
    if (sequenceStart && !sequenceStart->empty()) {
        const CommandResult head = commandRunner_->run(GitCommand::RevParse{"HEAD"});
        if (head.succeeded() && trimmed(head.standardOutput) != *sequenceStart) {
            // --keep: uncommitted changes stay, or git refuses and says why.
            const CommandResult back = commandRunner_->run(GitCommand::ResetKeep{*sequenceStart});
            invalidateHeadRefsCommitsAndIndex();
            if (back.exitCode != 0) throw GitError::operationAbortFailed(*operation, back.failureDescription());
        }
    }

    eventPublisher_->send(GitEvent{GitEvent::OperationAborted{*operation}});
}

void GitRepository::continueOperation() {
    const auto operation = conflictOperation();
    if (!operation) return;
    eventPublisher_->send(GitEvent{GitEvent::StartContinuingOperation{}});

    GitCommand command = [&]() -> GitCommand {
        switch (*operation) {
            case ConflictOperation::merge: return GitCommand::MergeContinue{};
            case ConflictOperation::cherryPick: return GitCommand::CherryPickContinue{};
            case ConflictOperation::revert: return GitCommand::RevertContinue{};
            case ConflictOperation::rebase: return GitCommand::RebaseContinue{};
        }
        return GitCommand::MergeContinue{};
    }();
    const CommandResult result = commandRunner_->run(command);
    // A continue that stops at the next conflict has still committed the steps
    // before it, so the caches are stale whatever the exit status.
    invalidateHeadRefsCommitsAndIndex();
    if (result.exitCode != 0) {
        switch (*operation) {
            case ConflictOperation::merge: throw GitError::mergeContinueFailed().because(result);
            case ConflictOperation::cherryPick: throw GitError::cherryPickContinueFailed().because(result);
            case ConflictOperation::revert: throw GitError::revertContinueFailed().because(result);
            case ConflictOperation::rebase: throw GitError::rebaseContinueFailed().because(result);
        }
    }

    const bool isComplete = !conflictOperation().has_value();
    eventPublisher_->send(GitEvent{GitEvent::OperationContinued{*operation, isComplete}});
}

void GitRepository::skipOperation() {
    const auto operation = conflictOperation();
    if (!operation) return;
    if (*operation == ConflictOperation::merge) throw GitError::skipUnsupported(ConflictOperation::merge);
    eventPublisher_->send(GitEvent{GitEvent::StartSkippingOperation{}});

    GitCommand command = [&]() -> GitCommand {
        switch (*operation) {
            case ConflictOperation::revert: return GitCommand::RevertSkip{};
            case ConflictOperation::rebase: return GitCommand::RebaseSkip{};
            case ConflictOperation::cherryPick:
            case ConflictOperation::merge: break;
        }
        return GitCommand::CherryPickSkip{};
    }();
    const CommandResult result = commandRunner_->run(command);
    // As for continue: a skip that stops again has moved HEAD all the same.
    invalidateHeadRefsCommitsAndIndex();
    if (result.exitCode != 0) {
        switch (*operation) {
            case ConflictOperation::revert: throw GitError::revertSkipFailed().because(result);
            case ConflictOperation::rebase: throw GitError::rebaseSkipFailed().because(result);
            case ConflictOperation::cherryPick:
            case ConflictOperation::merge: break;
        }
        throw GitError::cherryPickSkipFailed().because(result);
    }

    const bool isComplete = !conflictOperation().has_value();
    eventPublisher_->send(GitEvent{GitEvent::OperationSkipped{*operation, isComplete}});
}

}  // namespace kelvane
