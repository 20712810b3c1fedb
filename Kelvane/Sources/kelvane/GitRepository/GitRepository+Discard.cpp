#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/Extensions/StringExtensions.h>

#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitRepository/RenamedPaths.h>
#include <base/AtomicWrite.h>
#include <kelvane/WorkingTree/WorkingTreePath.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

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

// How many paths one hash-object run takes, well below any argument limit.
constexpr std::size_t hashBatch = 256;

}  // namespace

bool GitRepository::isIntentToAdd(const IndexEntry& entry) {
    // Only an entry of the empty blob can be one; git says which.
    if (!isEmptyBlob(entry.sha1)) return false;
    const CommandResult result = commandRunner_->run(GitCommand::IntentToAddCheck{entry.path});
    if (!result.succeeded()) throw GitError::workingTreeStatusFailed().because(result);
    return !result.standardOutput.empty();
}

void GitRepository::checkOutRecordedCommit(const std::string& path, const IndexEntry& entry) {
    // As `git submodule update` would: the commit the index records, detached.
    const CommandResult result = commandRunner_->run(GitCommand::NestedCheckout{path, entry.sha1, true});
    if (!result.succeeded()) throw GitError::discardFileFailed(path).because(result);
}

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
        // Added with intent only: the whole file is the unstaged change, and
        // `git restore` would leave both the entry and the file. It goes as
        // an untracked file goes.
        if (isIntentToAdd(*entry)) {
            if (const CommandResult failed = commandRunner_->run(GitCommand::RemoveCached{path}); !failed.succeeded()) {
                throw GitError::discardFileFailed(path).because(failed);
            }
            workingTree_->invalidateIndexCache();
            removeIfPresent(replaceableWorkingTreeFile(url_, path));
            eventPublisher_->send(GitEvent{GitEvent::FileDiscarded{path}});
            return;
        }
    }

    if (entry->fileMode == FileMode::gitlink) {
        checkOutRecordedCommit(path, *entry);
        workingTree_->invalidateIndexCache();
        eventPublisher_->send(GitEvent{GitEvent::FileDiscarded{path}});
        return;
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
    const std::optional<IndexEntry> entry = workingTree_->indexEntry(path);
    if (entry && entry->fileMode == FileMode::gitlink) {
        checkOutRecordedCommit(path, *entry);
    } else if (entry) {
        if (const CommandResult failed = commandRunner_->run(GitCommand::Restore{path}); !failed.succeeded()) {
            throw GitError::discardFileFailed(path).because(failed);
        }
    } else if (!fs::is_directory(fs::symlink_status(replaceableWorkingTreeFile(url_, path)))) {
        // A new submodule's folder stays: it is a repository of its own.
        removeIfPresent(replaceableWorkingTreeFile(url_, path));
    }
    workingTree_->invalidateIndexCache();
    eventPublisher_->send(GitEvent{GitEvent::FileDiscarded{path}});
}

std::vector<std::string> GitRepository::workingFileObjectIds(const std::vector<std::string>& paths, bool keep) {
    std::vector<std::string> ids;
    ids.reserve(paths.size());
    for (std::size_t start = 0; start < paths.size(); start += hashBatch) {
        const std::size_t end = std::min(paths.size(), start + hashBatch);
        std::vector<std::string> batch;
        for (std::size_t i = start; i < end; ++i) {
            // Checked like any write: a linked folder on the way would hash
            // (and keep) a file outside the work tree.
            writableWorkingTreeFile(url_, paths[i]);
            batch.push_back(paths[i]);
        }
        const CommandResult result = commandRunner_->run(GitCommand::HashObjects{std::move(batch), keep});
        if (!result.succeeded()) throw GitError::discardFileFailed(paths[start]).because(result);
        for (std::string_view line : splitDroppingEmpty(result.standardOutput, '\n')) ids.emplace_back(line);
    }
    if (ids.size() != paths.size()) throw GitError::discardFileFailed(paths.empty() ? std::string() : paths.front());
    return ids;
}

void GitRepository::writeBlobToWorkingFile(const std::string& objectId, const std::string& path, std::uint32_t mode) {
    const fs::path location = replaceableWorkingTreeFile(url_, path);
    fs::create_directories(location.parent_path());
    // The bytes stream from git to the new file beside, never whole in memory.
    base::writeFileAtomically(
        location,
        [&](const base::ByteSink& write) {
            std::exception_ptr writeFailure;
            const CommandResult result = commandRunner_->runStreamingOutput(
                GitCommand::CatBlob{objectId}, base::CancellationToken::none(), [&](std::string_view bytes) {
                    if (writeFailure) return;
                    try {
                        write(bytes);
                    } catch (...) {
                        writeFailure = std::current_exception();
                    }
                });
            if (writeFailure) std::rethrow_exception(writeFailure);
            if (!result.succeeded()) throw GitError::getFileContentFailed(path, objectId).because(result);
        },
        static_cast<fs::perms>(mode & 07777));
}

std::optional<StagedEntry> GitRepository::stagedEntry(const std::string& path) {
    workingTree_->invalidateIndexCache();
    const std::optional<IndexEntry> entry = workingTree_->indexEntry(path);
    if (!entry) return std::nullopt;
    return StagedEntry{entry->sha1, entry->fileMode, isIntentToAdd(*entry)};
}

void GitRepository::putStagedEntry(const std::string& path, const StagedEntry& entry) {
    const std::lock_guard writes(*writeLock_);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", rawValue(entry.mode));
    const CommandResult result = entry.intentToAdd
                                     ? commandRunner_->run(GitCommand::AddIntentToAdd{path})
                                     : commandRunner_->run(GitCommand::UpdateIndexEntry{mode, entry.objectId, path});
    workingTree_->invalidateIndexCache();
    if (!result.succeeded()) throw GitError::stageFailed(path).because(result);
    eventPublisher_->send(GitEvent{GitEvent::FileStaged{path}});
}

NestedRepositoryHead GitRepository::nestedRepositoryHead(const std::string& path) {
    writableWorkingTreeFile(url_, path);
    const CommandResult result = commandRunner_->run(GitCommand::NestedHead{path});
    if (!result.succeeded()) throw GitError::discardFileFailed(path).because(result);
    const auto lines = splitDroppingEmpty(result.standardOutput, '\n');
    if (lines.size() != 2) throw GitError::discardFileFailed(path);
    NestedRepositoryHead head{std::string(lines[0]), std::nullopt};
    if (lines[1] != "HEAD") head.branch = std::string(lines[1]);
    return head;
}

void GitRepository::checkoutNestedRepository(const std::string& path, const NestedRepositoryHead& head) {
    const std::lock_guard writes(*writeLock_);
    writableWorkingTreeFile(url_, path);
    const bool onBranch = head.branch && head.branch->starts_with("refs/heads/");
    const std::string target = onBranch ? head.branch->substr(std::string_view("refs/heads/").size()) : head.commit;
    const CommandResult result = commandRunner_->run(GitCommand::NestedCheckout{path, target, !onBranch});
    workingTree_->invalidateIndexCache();
    if (!result.succeeded()) throw GitError::checkoutFailed(target).because(result);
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
        throw GitError::changedSinceShown(file.path());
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
