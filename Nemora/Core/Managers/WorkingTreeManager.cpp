#include "Core/Managers/WorkingTreeManager.h"

#include "Core/Managers/UndoError.h"

#include "Core/Services/GitActionHistory.h"
#include "Core/Utilities/BlockingCall.h"
#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/Localized.h"
#include "Core/Utilities/Observable.h"
#include "Core/Utilities/PathOrder.h"

#include "GitCommand/GitError.h"
#include "WorkingTree/AtomicWrite.h"
#include "WorkingTree/WholeFile.h"
#include "WorkingTree/WorkingTreePath.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace nemora {

namespace fs = std::filesystem;

namespace {

bool isConflicted(const std::optional<kelvane::GitChangeType>& change) {
    return change && change->is(kelvane::GitChangeType::Case::conflicted);
}

// The whole content of a regular file; anything else throws. Never blocks
// on a named pipe in the file's place, never reads through a link put there.
std::string regularFileBytes(const fs::path& location) {
    auto contents = kelvane::WholeFile::read(location, kelvane::WholeFile::Link::refuse);
    if (!contents) {
        throw fs::filesystem_error("cannot read", location, std::make_error_code(std::errc::no_such_file_or_directory));
    }
    return std::move(contents->bytes);
}

QPointer<WorkingTreeManager> requireAlive(const QPointer<WorkingTreeManager>& manager) {
    // The repository closed: nothing to undo into.
    if (!manager) throw CancellationError();
    return manager;
}

}  // namespace

WorkingTreeManager::WorkingTreeManager(std::shared_ptr<kelvane::GitRepositoryProtocol> repository, fs::path repoURL,
                                       ConflictManagerProtocol* conflictManager, GitActionHistory* actionHistory,
                                       QObject* parent)
    : QObject(parent),
      engine_(std::move(repository), this),
      repoURL_(std::move(repoURL)),
      conflictManager_(conflictManager),
      actionHistory_(actionHistory) {}

WorkingTreeManager::~WorkingTreeManager() = default;

std::vector<kelvane::WorkingTreeFile> WorkingTreeManager::conflictedFiles() const {
    std::vector<kelvane::WorkingTreeFile> files;
    for (const GitFile& row : unstaged_) {
        const kelvane::WorkingTreeFile* file = row.workingTreeFile();
        if (row.kind() == GitFile::Case::unstaged && file && isConflicted(file->unstaged())) files.push_back(*file);
    }
    return files;
}

QCoro::Task<bool> WorkingTreeManager::loadWorkingTree() {
    const std::uint64_t load = ++loadsStarted_;
    const kelvane::WorkingTreeStatus status =
        co_await engine_.call(&kelvane::WorkingTreeReadable::getWorkingTreeStatus);

    QPointer<ConflictManagerProtocol> conflicts = conflictManager_;
    if (conflicts) {
        LifetimeGuard guard(this);
        auto refresh = conflicts->refreshConflictState();
        co_await std::move(refresh);
        guard.throwIfGone();
    }

    const auto& files = status.files();
    const bool hasConflicts =
        std::any_of(files.begin(), files.end(), [](const auto& entry) { return isConflicted(entry.second.unstaged()); });
    const bool canContinue = conflicts && conflicts->currentOperation().has_value() && !hasConflicts;

    // An older status than the one on screen is not put back.
    if (load < lastPublishedLoad_) co_return false;
    if (conflicts) conflicts->setCanContinue(canContinue);

    // Sort once by key; the keys are computed once per path.
    std::vector<std::string> keys;
    keys.reserve(files.size());
    for (const auto& entry : files) keys.push_back(pathSortKey(entry.first));
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

    Snapshot snapshot{!files.empty(), hasConflicts, canContinue, {}};
    snapshot.files.reserve(files.size());
    for (std::size_t index : order) {
        const kelvane::WorkingTreeFile& file = files[index].second;
        snapshot.files.push_back(FileStatus{file.path(), file.staged(), file.unstaged()});
    }
    if (lastStatusSnapshot_ && *lastStatusSnapshot_ == snapshot) co_return false;

    std::vector<GitFile> unstaged;
    std::vector<GitFile> staged;
    for (std::size_t index : order) {
        const kelvane::WorkingTreeFile& file = files[index].second;
        if (hasConflicts) {
            // Until the last conflict is settled only the conflicts and what
            // is staged are listed.
            if (isConflicted(file.unstaged())) {
                unstaged.push_back(GitFile::unstaged(file));
            } else if (file.staged()) {
                staged.push_back(GitFile::staged(file));
            }
        } else {
            if (file.unstaged()) unstaged.push_back(GitFile::unstaged(file));
            if (file.staged()) staged.push_back(GitFile::staged(file));
        }
    }

    // Everything is written before any signal, so an observer of one value
    // never reads a stale other.
    ++contentVersion_;
    const bool changesChanged = assignIfChanged(hasChanges_, snapshot.hasChanges);
    const bool unmergedChanged = assignIfChanged(hasUnmergedFiles_, snapshot.hasUnmergedFiles);
    const bool unstagedChangedNow = assignIfChanged(unstaged_, std::move(unstaged));
    const bool stagedChangedNow = assignIfChanged(staged_, std::move(staged));
    lastStatusSnapshot_ = std::move(snapshot);
    lastPublishedLoad_ = load;

    emit contentVersionChanged();
    if (changesChanged) emit hasChangesChanged();
    if (unmergedChanged) emit hasUnmergedFilesChanged();
    if (unstagedChangedNow) emit unstagedChanged();
    if (stagedChangedNow) emit stagedChanged();
    co_return true;
}

QCoro::Task<void> WorkingTreeManager::loadWorkingTreeFromFS() {
    co_await loadWorkingTree();
    ++fsTriggeredVersion_;
    emit fsTriggeredVersionChanged();
}

QCoro::Task<void> WorkingTreeManager::stageFile(std::string path) {
    co_await engine_.call(&kelvane::StagingWritable::stageFile, path);
}

QCoro::Task<void> WorkingTreeManager::stageFiles(std::vector<std::string> paths) {
    co_await engine_.call(&kelvane::StagingWritable::stageFiles, paths);
}

QCoro::Task<void> WorkingTreeManager::unstageFile(std::string path) {
    co_await engine_.call(&kelvane::StagingWritable::unstageFile, path);
}

QCoro::Task<void> WorkingTreeManager::unstageFiles(std::vector<std::string> paths) {
    co_await engine_.call(&kelvane::StagingWritable::unstageFiles, paths);
}

QCoro::Task<void> WorkingTreeManager::stageAllFiles() {
    co_await engine_.call(&kelvane::StagingWritable::stageAllFiles);
}

QCoro::Task<void> WorkingTreeManager::unstageAllFiles() {
    co_await engine_.call(&kelvane::StagingWritable::unstageAllFiles);
}

QCoro::Task<void> WorkingTreeManager::stageHunk(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file) {
    co_await engine_.call(&kelvane::StagingWritable::stageHunk, hunk, file);
}

QCoro::Task<void> WorkingTreeManager::unstageHunk(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file) {
    co_await engine_.call(&kelvane::StagingWritable::unstageHunk, hunk, file);
}

QCoro::Task<void> WorkingTreeManager::stageLine(std::int64_t lineIndex, DiffLineModel line, kelvane::DiffHunk hunk,
                                                kelvane::WorkingTreeFile file) {
    co_await engine_.call(&kelvane::StagingWritable::stageLine, lineIndex, line.oldNum, line.newNum, hunk, file);
}

QCoro::Task<void> WorkingTreeManager::unstageLine(std::int64_t lineIndex, DiffLineModel line, kelvane::DiffHunk hunk,
                                                  kelvane::WorkingTreeFile file) {
    co_await engine_.call(&kelvane::StagingWritable::unstageLine, lineIndex, line.oldNum, line.newNum, hunk, file);
}

QCoro::Task<void> WorkingTreeManager::discardAllFiles() {
    co_await engine_.call(&kelvane::DiscardWritable::discardAllFiles);
}

QCoro::Task<void> WorkingTreeManager::discardUnstagedChanges() {
    co_await engine_.call(&kelvane::DiscardWritable::discardUnstagedChanges);
}

QCoro::Task<void> WorkingTreeManager::ignore(std::string pattern) {
    co_await engine_.call(&kelvane::IgnoreWritable::ignore, pattern);
}

QCoro::Task<std::string> WorkingTreeManager::getRawStagedDiff() {
    co_return co_await engine_.call(&kelvane::DiffReadable::getRawStagedDiff);
}

QCoro::Task<void> WorkingTreeManager::discardFile(std::string path) {
    SharedSnapshot snapshot = co_await discardSnapshot(path);
    co_await engine_.call(&kelvane::DiscardWritable::discardFile, path);
    LeftFiles left;
    if (mayRecord()) left = co_await leftFiles(std::vector<std::string>(1, path));
    recordDiscardFileAction(path, false, std::move(snapshot), std::move(left));
}

QCoro::Task<void> WorkingTreeManager::discardStagedFile(std::string path) {
    SharedSnapshot fileSnapshot = co_await discardSnapshot(path);
    auto withIndex = std::make_shared<DiscardSnapshot>(*fileSnapshot);
    const std::int64_t mergedStage = 0;
    auto readStaged = engine_.call(&kelvane::DiffReadable::readIndexStage, path, mergedStage);
    withIndex->staged = co_await std::move(readStaged);
    SharedSnapshot snapshot = std::move(withIndex);
    co_await engine_.call(&kelvane::DiscardWritable::discardStagedFile, path);
    LeftFiles left;
    if (mayRecord()) left = co_await leftFiles(std::vector<std::string>(1, path));
    recordDiscardFileAction(path, true, std::move(snapshot), std::move(left));
}

QCoro::Task<void> WorkingTreeManager::discardHunk(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file) {
    SharedSnapshot snapshot = co_await discardSnapshot(file.path());
    co_await engine_.call(&kelvane::DiscardWritable::discardHunk, hunk, file);
    LeftFiles left;
    if (mayRecord()) left = co_await leftFiles(std::vector<std::string>(1, file.path()));
    recordDiscardHunkAction(std::move(hunk), std::move(file), std::move(snapshot), std::move(left));
}

QCoro::Task<void> WorkingTreeManager::revertHunk(kelvane::DiffHunk hunk, std::string path) {
    SharedSnapshot snapshot = co_await discardSnapshot(path);
    co_await engine_.call(&kelvane::RevertWritable::revertHunk, hunk, path);
    LeftFiles left;
    if (mayRecord()) left = co_await leftFiles(std::vector<std::string>(1, path));
    recordRevertHunkAction(std::move(hunk), path, std::move(snapshot), std::move(left));
}

QCoro::Task<WorkingTreeManager::SharedSnapshot> WorkingTreeManager::discardSnapshot(std::string path) {
    const fs::path location = kelvane::workingTreeFile(repoURL_, path);
    LifetimeGuard guard(this);
    // Off the GUI thread: the file may be large.
    auto read = runBlocking([location, path]() -> SharedSnapshot {
        auto snapshot = std::make_shared<DiscardSnapshot>();
        snapshot->path = path;
        std::error_code error;
        const fs::file_status status = fs::symlink_status(location, error);
        if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
            throw fs::filesystem_error("cannot read", location, error);
        }
        if (!fs::exists(status)) return snapshot;
        if (fs::is_symlink(status)) {
            snapshot->linkTarget = fs::read_symlink(location);
            return snapshot;
        }
        // A nested repository or a submodule: not a file to keep for undo.
        if (fs::is_directory(status)) throw kelvane::GitError::cannotDiscardFolder(path);
        snapshot->data = regularFileBytes(location);
        snapshot->mode = status.permissions();
        return snapshot;
    });
    SharedSnapshot snapshot = co_await std::move(read);
    guard.throwIfGone();
    co_return snapshot;
}

QCoro::Task<WorkingTreeManager::LeftFiles> WorkingTreeManager::leftFiles(std::vector<std::string> paths) {
    auto left = std::make_shared<std::vector<SharedSnapshot>>();
    for (const std::string& path : paths) {
        auto reading = discardSnapshot(path);
        left->push_back(co_await std::move(reading));
    }
    co_return left;
}

QCoro::Task<void> WorkingTreeManager::requireUnchanged(QPointer<WorkingTreeManager> manager,
                                                       std::vector<SharedSnapshot> expected) {
    for (const SharedSnapshot& file : expected) {
        auto reading = requireAlive(manager)->discardSnapshot(file->path);
        const SharedSnapshot now = co_await std::move(reading);
        // Bytes and link target only: git may leave the mode bits as it likes.
        if (now->data != file->data || now->linkTarget != file->linkTarget) throw UndoError::localChangesInTheWay();
    }
}

void WorkingTreeManager::restore(const DiscardSnapshot& snapshot, const fs::path& repoURL) {
    // What is at the path is replaced, never followed; a linked folder on the
    // way would take the undo outside the work tree.
    const fs::path location = kelvane::replaceableWorkingTreeFile(repoURL, snapshot.path);
    if (snapshot.hadFile()) {
        fs::create_directories(location.parent_path());
        if (snapshot.linkTarget) {
            kelvane::linkAtomically(location, snapshot.linkTarget->string());
        } else {
            kelvane::writeFileAtomically(location, *snapshot.data, snapshot.mode);
        }
        return;
    }
    // The discard brought back a file that was not there: it goes again.
    std::error_code error;
    if (fs::exists(fs::symlink_status(location, error))) fs::remove(location);
}

bool WorkingTreeManager::mayRecord() const { return actionHistory_ && !actionHistory_->isPerformingUndoRedo(); }

void WorkingTreeManager::recordDiscardFileAction(const std::string& path, bool wasStaged, SharedSnapshot snapshot,
                                                 LeftFiles left) {
    if (!mayRecord() || !left) return;
    QPointer<WorkingTreeManager> manager(this);
    GitActionRecord record;
    record.name = Localized(QStringLiteral("gitAction.discardFile"), path);
    record.undoOperation = [manager, snapshot, wasStaged, left](RepositoryContext&) {
        return undoDiscard(manager, snapshot, wasStaged, left);
    };
    record.redoOperation = [manager, path, wasStaged, snapshot, left](RepositoryContext&) {
        return redoDiscardFile(manager, path, wasStaged, snapshot, left);
    };
    actionHistory_->record(std::move(record));
}

void WorkingTreeManager::recordDiscardHunkAction(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file,
                                                 SharedSnapshot snapshot, LeftFiles left) {
    if (!mayRecord() || !left) return;
    QPointer<WorkingTreeManager> manager(this);
    GitActionRecord record;
    record.name = Localized(QStringLiteral("gitAction.discardHunkIn"), file.path());
    record.undoOperation = [manager, snapshot, left](RepositoryContext&) {
        return undoDiscard(manager, snapshot, false, left);
    };
    record.redoOperation = [manager, hunk = std::move(hunk), file = std::move(file), snapshot,
                            left](RepositoryContext&) { return redoDiscardHunk(manager, hunk, file, snapshot, left); };
    actionHistory_->record(std::move(record));
}

void WorkingTreeManager::recordRevertHunkAction(kelvane::DiffHunk hunk, const std::string& path,
                                                SharedSnapshot snapshot, LeftFiles left) {
    if (!mayRecord() || !left) return;
    QPointer<WorkingTreeManager> manager(this);
    GitActionRecord record;
    record.name = Localized(QStringLiteral("gitAction.revertHunkIn"), path);
    record.undoOperation = [manager, snapshot, left](RepositoryContext&) {
        return undoDiscard(manager, snapshot, false, left);
    };
    record.redoOperation = [manager, hunk = std::move(hunk), path, snapshot, left](RepositoryContext&) {
        return redoRevertHunk(manager, hunk, path, snapshot, left);
    };
    actionHistory_->record(std::move(record));
}

QCoro::Task<void> WorkingTreeManager::undoDiscard(QPointer<WorkingTreeManager> manager, SharedSnapshot snapshot,
                                                  bool restage, LeftFiles left) {
    // Bytes written since the action (in a terminal, say) would be lost.
    co_await requireUnchanged(manager, *left);
    const fs::path root = requireAlive(manager)->repoURL_;
    // A staged file was discarded from the index as well. Where the index held
    // other bytes than the file, those are staged first, then the file's own
    // bytes written over them, so a partly staged file is split as before.
    const bool stagedApart = restage && snapshot->data && snapshot->staged && snapshot->staged != snapshot->data;
    if (stagedApart) {
        DiscardSnapshot indexVersion = *snapshot;
        indexVersion.data = snapshot->staged;
        auto writeIndexVersion = runBlocking([indexVersion, root] { restore(indexVersion, root); });
        co_await std::move(writeIndexVersion);
        requireAlive(manager);
        co_await manager->stageFile(snapshot->path);
    }
    auto write = runBlocking([snapshot, root] { restore(*snapshot, root); });
    co_await std::move(write);
    requireAlive(manager);
    if (restage && !stagedApart) co_await manager->stageFile(snapshot->path);
    co_await manager->loadWorkingTree();
}

QCoro::Task<void> WorkingTreeManager::redoDiscardFile(QPointer<WorkingTreeManager> manager, std::string path,
                                                      bool wasStaged, SharedSnapshot snapshot, LeftFiles left) {
    co_await requireUnchanged(manager, std::vector<SharedSnapshot>(1, snapshot));
    requireAlive(manager);
    if (wasStaged) {
        co_await manager->discardStagedFile(path);
    } else {
        co_await manager->discardFile(path);
    }
    const SharedSnapshot now = co_await requireAlive(manager)->discardSnapshot(path);
    *left = std::vector<SharedSnapshot>(1, now);
    co_await requireAlive(manager)->loadWorkingTree();
}

QCoro::Task<void> WorkingTreeManager::redoDiscardHunk(QPointer<WorkingTreeManager> manager, kelvane::DiffHunk hunk,
                                                      kelvane::WorkingTreeFile file, SharedSnapshot snapshot,
                                                      LeftFiles left) {
    co_await requireUnchanged(manager, std::vector<SharedSnapshot>(1, snapshot));
    co_await requireAlive(manager)->discardHunk(std::move(hunk), file);
    const SharedSnapshot now = co_await requireAlive(manager)->discardSnapshot(file.path());
    *left = std::vector<SharedSnapshot>(1, now);
    co_await requireAlive(manager)->loadWorkingTree();
}

QCoro::Task<void> WorkingTreeManager::redoRevertHunk(QPointer<WorkingTreeManager> manager, kelvane::DiffHunk hunk,
                                                     std::string path, SharedSnapshot snapshot, LeftFiles left) {
    co_await requireUnchanged(manager, std::vector<SharedSnapshot>(1, snapshot));
    co_await requireAlive(manager)->revertHunk(std::move(hunk), path);
    const SharedSnapshot now = co_await requireAlive(manager)->discardSnapshot(path);
    *left = std::vector<SharedSnapshot>(1, now);
    co_await requireAlive(manager)->loadWorkingTree();
}

// MARK: files from a stash

QCoro::Task<void> WorkingTreeManager::restoreFromStash(std::string stash, std::vector<std::string> paths) {
    if (paths.empty()) co_return;
    // Uncommitted edits of these files are overwritten: their bytes are kept
    // first, as a discard keeps them.
    std::vector<SharedSnapshot> snapshots;
    snapshots.reserve(paths.size());
    for (const std::string& path : paths) {
        auto reading = discardSnapshot(path);
        snapshots.push_back(co_await std::move(reading));
    }
    if (paths.size() == 1) {
        co_await engine_.call(&kelvane::StashWritable::stashRestoreFile, stash, paths.front());
    } else {
        co_await engine_.call(&kelvane::StashWritable::stashRestoreFiles, stash, paths);
    }
    LeftFiles left;
    if (mayRecord()) left = co_await leftFiles(paths);
    recordStashRestoreAction(std::move(stash), std::move(paths), std::move(snapshots), std::move(left));
}

void WorkingTreeManager::recordStashRestoreAction(std::string stash, std::vector<std::string> paths,
                                                  std::vector<SharedSnapshot> snapshots, LeftFiles left) {
    if (!mayRecord() || !left) return;
    QPointer<WorkingTreeManager> manager(this);
    GitActionRecord record;
    record.name = paths.size() == 1 ? Localized(QStringLiteral("gitAction.applyStashedFile"), paths.front())
                                    : Localized(QStringLiteral("gitAction.applyStashedFiles"), paths.size());
    record.undoOperation = [manager, snapshots, left](RepositoryContext&) {
        return undoStashRestore(manager, snapshots, left);
    };
    record.redoOperation = [manager, stash = std::move(stash), paths = std::move(paths),
                            snapshots = std::move(snapshots), left](RepositoryContext&) {
        return redoStashRestore(manager, stash, paths, snapshots, left);
    };
    actionHistory_->record(std::move(record));
}

QCoro::Task<void> WorkingTreeManager::undoStashRestore(QPointer<WorkingTreeManager> manager,
                                                       std::vector<SharedSnapshot> snapshots, LeftFiles left) {
    co_await requireUnchanged(manager, *left);
    const fs::path root = requireAlive(manager)->repoURL_;
    auto write = runBlocking([snapshots, root] {
        for (const SharedSnapshot& snapshot : snapshots) restore(*snapshot, root);
    });
    co_await std::move(write);
    requireAlive(manager);
    co_await manager->loadWorkingTree();
}

QCoro::Task<void> WorkingTreeManager::redoStashRestore(QPointer<WorkingTreeManager> manager, std::string stash,
                                                       std::vector<std::string> paths,
                                                       std::vector<SharedSnapshot> snapshots, LeftFiles left) {
    co_await requireUnchanged(manager, snapshots);
    co_await requireAlive(manager)->restoreFromStash(std::move(stash), paths);
    auto reading = requireAlive(manager)->leftFiles(paths);
    *left = *co_await std::move(reading);
    co_await requireAlive(manager)->loadWorkingTree();
}

}  // namespace nemora
