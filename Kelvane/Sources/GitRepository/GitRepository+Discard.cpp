#include "GitRepository/GitRepository.h"

#include "GitCommand/GitError.h"
#include "GitRepository/RenamedPaths.h"
#include "WorkingTree/WorkingTreePath.h"

#include <filesystem>
#include <string_view>

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// Removes the working file (or link) at the location, found through
// replaceableWorkingTreeFile so that a linked folder is never reached into;
// false when there was none. A removal error propagates.
bool removeIfPresent(const fs::path& location) {
    std::error_code error;
    fs::file_status status = fs::symlink_status(location, error);
    if (error || status.type() == fs::file_type::not_found) return false;
    fs::remove(location);
    return true;
}

bool isEmptyBlob(std::string_view id) {
    return id == "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391" ||
           id == "473a0f4c3be8a93681a267e3b1e9a7dcda1185436fe141f7749120a303721813";
}

}  // namespace

void GitRepository::discardFile(const std::string& path) {
    const std::lock_guard writes(*writeLock_);
    const std::optional<IndexEntry> entry = workingTree_->indexEntry(path);
    if (!entry) {
        // Untracked: not even the new half of a rename, which git reports only
        // for a path added with intent. git lists an untracked repository
        // as its folder; removing it would lose a history git never had.
        const fs::path location = replaceableWorkingTreeFile(url_, path);
        std::error_code error;
        if (fs::is_directory(fs::symlink_status(location, error))) throw GitError::cannotDiscardFolder(path);
        if (!removeIfPresent(location)) return;
        workingTree_->invalidateIndexCache();
        eventPublisher_->send(GitEvent{GitEvent::FileDiscarded{path}});
        return;
    }

    // A path added with intent holds the empty blob; only then can it be the
    // new half of a rename, so only then are renames looked for.
    if (isEmptyBlob(entry->sha1)) {
        const auto renames = renamedPaths(*commandRunner_, false);
        if (auto found = renames.find(path); found != renames.end()) {
            const std::string previous = found->second;
            removeIfPresent(replaceableWorkingTreeFile(url_, path));
            if (const CommandResult failed = commandRunner_->run(GitCommand::Restore{previous});
                !failed.succeeded()) {
                throw GitError::discardFileFailed(previous).because(failed);
            }
            // The intent-to-add entry would otherwise stay behind as a deleted file.
            if (const CommandResult failed = commandRunner_->run(GitCommand::Reset{path}); !failed.succeeded()) {
                throw GitError::discardFileFailed(path).because(failed);
            }
            workingTree_->invalidateIndexCache();
            eventPublisher_->send(GitEvent{GitEvent::FileDiscarded{path}});
            return;
        }
    }

    if (const CommandResult failed = commandRunner_->run(GitCommand::Restore{path}); !failed.succeeded()) {
        throw GitError::discardFileFailed(path).because(failed);
    }
    workingTree_->invalidateIndexCache();
    eventPublisher_->send(GitEvent{GitEvent::FileDiscarded{path}});
}

void GitRepository::discardStagedFile(const std::string& path) {
    const std::lock_guard writes(*writeLock_);
    if (const CommandResult failed = commandRunner_->run(GitCommand::Reset{path}); !failed.succeeded()) {
        throw GitError::discardFileFailed(path).because(failed);
    }
    workingTree_->invalidateIndexCache();
    // After the reset the index holds HEAD's version, or nothing when HEAD
    // lacks the path: a new file then goes from the disk, since restoring a
    // path git no longer tracks would fail with the file half discarded.
    auto snapshot = workingTree_->indexSnapshot();
    if (snapshot && snapshot->entriesByPath.contains(path)) {
        if (const CommandResult failed = commandRunner_->run(GitCommand::Restore{path}); !failed.succeeded()) {
            throw GitError::discardFileFailed(path).because(failed);
        }
    } else {
        removeIfPresent(replaceableWorkingTreeFile(url_, path));
    }
    workingTree_->invalidateIndexCache();
    eventPublisher_->send(GitEvent{GitEvent::FileDiscarded{path}});
}

void GitRepository::discardAllFiles() {
    const std::lock_guard writes(*writeLock_);
    if (const CommandResult failed = commandRunner_->run(GitCommand::ResetHardHEAD{}); !failed.succeeded()) {
        throw GitError::discardAllFailed().because(failed);
    }
    // The reset has changed the index whatever the clean does next.
    workingTree_->invalidateIndexCache();
    if (const CommandResult failed = commandRunner_->run(GitCommand::Clean{true, true}); !failed.succeeded()) {
        throw GitError::cleanFailed().because(failed);
    }
    eventPublisher_->send(GitEvent{GitEvent::AllFilesDiscarded{}});
}

void GitRepository::discardHunk(const DiffHunk& hunk, const WorkingTreeFile& file) {
    const std::lock_guard writes(*writeLock_);
    std::string patch = patchGenerator_.generateReversePatch(hunk, file);
    if (!currentDiffHolding(hunk, file, false)) {
        throw GitError::discardHunkFailed(file.path());
    }
    if (const CommandResult failed = commandRunner_->run(GitCommand::ApplyPatch{patch, false, false});
        !failed.succeeded()) {
        throw GitError::discardHunkFailed(file.path()).because(failed);
    }
    workingTree_->invalidateIndexCache();
    eventPublisher_->send(GitEvent{GitEvent::HunkDiscarded{hunk, file.path()}});
}

void GitRepository::discardUnstagedChanges() {
    const std::lock_guard writes(*writeLock_);
    if (const CommandResult failed = commandRunner_->run(GitCommand::RestoreAll{}); !failed.succeeded()) {
        throw GitError::restoreFailed().because(failed);
    }
    if (const CommandResult failed = commandRunner_->run(GitCommand::Clean{true, true}); !failed.succeeded()) {
        throw GitError::cleanFailed().because(failed);
    }
    workingTree_->invalidateIndexCache();
    eventPublisher_->send(GitEvent{GitEvent::AllFilesDiscarded{}});
}

}  // namespace kelvane
