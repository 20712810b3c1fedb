/*
 * Publishes git's working tree status as staged and unstaged lists and runs staging, discarding,
 * reverting and stash-file restores through the engine. A load awaits the status, then the
 * conflict state, and publishes if no later load has done so and something differs. Discarding one
 * file or hunk, reverting a hunk and restoring from a stash first snapshot the files with their
 * content kept, run git, snapshot what is left and record an undo and a redo. The undo requires
 * the files as the action left them, the redo as they were before it. Lifetime guards after awaits
 * stop work once the manager is gone.
 */
#include "Core/Managers/WorkingTreeManager.h"

#include "Core/Managers/UndoError.h"

#include "Core/Services/GitActionHistory.h"
#include "Core/Utilities/BlockingCall.h"
#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/Localized.h"
#include "Core/Utilities/Observable.h"
#include "Core/Utilities/PathOrder.h"

#include <kelvane/GitCommand/GitError.h>
#include <base/AtomicWrite.h>
#include <kelvane/WorkingTree/WorkingTreePath.h>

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

// Reads the published rows, not git, so the result matches the list on screen and comes in its
// order.
std::vector<kelvane::WorkingTreeFile> WorkingTreeManager::conflictedFiles() const {
    std::vector<kelvane::WorkingTreeFile> files;
    for (const GitFile& row : unstaged_) {
        const kelvane::WorkingTreeFile* file = row.workingTreeFile();
        if (row.kind() == GitFile::Case::unstaged && file && isConflicted(file->unstaged())) files.push_back(*file);
    }
    return files;
}

QCoro::Task<bool> WorkingTreeManager::loadWorkingTree() {
    // Numbered before the first await, so numbers follow the order in which loads started. If
    // loads 1 and 2 overlap and 2 publishes first, lastPublishedLoad_ is 2, and load 1 is dropped
    // below because 1 < 2.
    const std::uint64_t load = ++loadsStarted_;
    const kelvane::WorkingTreeStatus status =
        co_await engine_.call(&kelvane::WorkingTreeReadable::getWorkingTreeStatus);

    // A weak copy, tested again after the await, since the conflict manager may be deleted while
    // its refresh runs.
    QPointer<ConflictManagerProtocol> conflicts = conflictManager_;
    if (conflicts) {
        // The refresh belongs to another object, so the guard confirms that this manager still
        // exists before its members are used again. Nothing after this block suspends, so the rest
        // of the load runs in one piece.
        LifetimeGuard guard(this);
        auto refresh = conflicts->refreshConflictState();
        co_await std::move(refresh);
        guard.throwIfGone();
    }

    const auto& files = status.files();
    const bool hasConflicts =
        std::any_of(files.begin(), files.end(), [](const auto& entry) { return isConflicted(entry.second.unstaged()); });
    // Continuing needs an operation in progress, such as a merge, and no conflicted entry left.
    // The operation is read after the refresh above, so it is current.
    const bool canContinue = conflicts && conflicts->currentOperation().has_value() && !hasConflicts;

    // An older status than the one on screen is not put back.
    if (load < lastPublishedLoad_) co_return false;
    // Done before the comparison with the last snapshot, so the conflict manager is told even when
    // the lists stay as they are.
    if (conflicts) conflicts->setCanContinue(canContinue);

    const std::vector<std::size_t> order = pathOrder(files);
    // Holds what decides the published values: the flags plus path and change kinds of each file,
    // in sorted order. The fixed order lets two snapshots be compared directly, whatever order git
    // reported the files in.
    Snapshot snapshot{!files.empty(), hasConflicts, canContinue, {}};
    snapshot.files.reserve(files.size());
    for (std::size_t index : order) {
        const kelvane::WorkingTreeFile& file = files[index].second;
        snapshot.files.push_back(FileStatus{file.path(), file.staged(), file.unstaged()});
    }
    // With nothing different, no list is built and no signal is sent.
    if (lastStatusSnapshot_ && *lastStatusSnapshot_ == snapshot) co_return false;

    FileLists lists = listed(files, order, hasConflicts);
    publish(std::move(snapshot), std::move(lists), load);
    co_return true;
}

// The files' places sorted by path; the keys are computed once per path.
std::vector<std::size_t> WorkingTreeManager::pathOrder(const kelvane::WorkingTreeStatus::Files& files) {
    std::vector<std::string> keys;
    keys.reserve(files.size());
    for (const auto& entry : files) keys.push_back(pathSortKey(entry.first));
    // Indexes are sorted instead of the files, so no file is copied. If the second of two files
    // sorts first, the result is {1, 0}. The stable sort leaves files with equal keys in the order
    // git gave them.
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

// Without conflicts a file with both staged and unstaged changes gets a row in each list. While a
// conflict remains, the same file is listed as staged only, and a file with just unstaged changes
// is left out. Walking `order` keeps both lists sorted by path.
WorkingTreeManager::FileLists WorkingTreeManager::listed(const kelvane::WorkingTreeStatus::Files& files,
                                                         const std::vector<std::size_t>& order, bool hasConflicts) {
    FileLists lists;
    for (std::size_t index : order) {
        const kelvane::WorkingTreeFile& file = files[index].second;
        if (hasConflicts) {
            // Until the last conflict is settled only the conflicts and what
            // is staged are listed.
            if (isConflicted(file.unstaged())) {
                lists.unstaged.push_back(GitFile::unstaged(file));
            } else if (file.staged()) {
                lists.staged.push_back(GitFile::staged(file));
            }
        } else {
            if (file.unstaged()) lists.unstaged.push_back(GitFile::unstaged(file));
            if (file.staged()) lists.staged.push_back(GitFile::staged(file));
        }
    }
    return lists;
}

void WorkingTreeManager::publish(Snapshot snapshot, FileLists lists, std::uint64_t load) {
    // Everything is written before any signal, so an observer of one value
    // never reads a stale other.
    const bool changesChanged = assignIfChanged(hasChanges_, snapshot.hasChanges);
    const bool unmergedChanged = assignIfChanged(hasUnmergedFiles_, snapshot.hasUnmergedFiles);
    const bool unstagedChangedNow = assignIfChanged(unstaged_, std::move(lists.unstaged));
    const bool stagedChangedNow = assignIfChanged(staged_, std::move(lists.staged));
    // Stored before the signals as well, so a load started from a slot compares itself with what
    // was just published.
    lastStatusSnapshot_ = std::move(snapshot);
    lastPublishedLoad_ = load;

    // Sent on each publish, ahead of the signals for single values, which are sent just for the
    // values that changed.
    emit contentPublished();
    if (changesChanged) emit hasChangesChanged();
    if (unmergedChanged) emit hasUnmergedFilesChanged();
    if (unstagedChangedNow) emit unstagedChanged();
    if (stagedChangedNow) emit stagedChanged();
}

QCoro::Task<void> WorkingTreeManager::loadWorkingTreeFromFS() {
    co_await loadWorkingTree();
    // Raised even when the load reported no change: editing a file that is already modified leaves
    // its status equal, yet its content is new. A load that throws does not get here.
    ++fsTriggeredVersion_;
    emit fsTriggeredVersionChanged();
}

// This and the other staging calls below change the index and return. They do not reload, so the
// lists stay as they were until the next loadWorkingTree.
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

// Of the line model only the old and new line numbers reach the engine, beside the line's index,
// its hunk and the file.
QCoro::Task<void> WorkingTreeManager::stageLine(std::int64_t lineIndex, DiffLineModel line, kelvane::DiffHunk hunk,
                                                kelvane::WorkingTreeFile file) {
    co_await engine_.call(&kelvane::StagingWritable::stageLine, lineIndex, line.oldNum, line.newNum, hunk, file);
}

QCoro::Task<void> WorkingTreeManager::unstageLine(std::int64_t lineIndex, DiffLineModel line, kelvane::DiffHunk hunk,
                                                  kelvane::WorkingTreeFile file) {
    co_await engine_.call(&kelvane::StagingWritable::unstageLine, lineIndex, line.oldNum, line.newNum, hunk, file);
}

// Takes no snapshot and records no undo entry, unlike discardFile; the same holds for
// discardUnstagedChanges.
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
    // The snapshot must be complete before git overwrites the file. Passing true has the engine
    // keep the content, because the undo later writes it back by object id.
    SharedSnapshot fileSnapshot = co_await discardSnapshot(path, true);
    // An entry added with intent leaves the index with the file: kept so
    // that the undo adds it back the same way.
    auto readEntry = engine_.call(&kelvane::DiscardWritable::stagedEntry, path);
    std::optional<kelvane::StagedEntry> entry = co_await std::move(readEntry);
    SharedSnapshot snapshot = fileSnapshot;
    // An ordinary index entry is not added to the snapshot, so the undo leaves the index alone.
    // The shared snapshot is copied and the copy extended, instead of being changed in place.
    if (entry && entry->intentToAdd) {
        auto withEntry = std::make_shared<DiscardSnapshot>(*fileSnapshot);
        withEntry->staged = std::move(entry);
        snapshot = std::move(withEntry);
    }
    // Tells the failure path whether the index has to be compared too, besides the file.
    const bool indexTouched = snapshot->staged.has_value();
    auto discarding = discardKeepingUndo(
        path, snapshot, indexTouched, [this, path] { return engine_.call(&kelvane::DiscardWritable::discardFile, path); },
        [this, path, snapshot](LeftFiles left) { recordDiscardFileAction(path, false, snapshot, std::move(left)); });
    co_await std::move(discarding);
}

QCoro::Task<void> WorkingTreeManager::discardStagedFile(std::string path) {
    SharedSnapshot fileSnapshot = co_await discardSnapshot(path, true);
    // The index entry is saved whatever its kind, because this discard also removes what was
    // staged. The staged object may differ from the file on disk, so the file's own snapshot could
    // not bring it back.
    auto withIndex = std::make_shared<DiscardSnapshot>(*fileSnapshot);
    auto readEntry = engine_.call(&kelvane::DiscardWritable::stagedEntry, path);
    withIndex->staged = co_await std::move(readEntry);
    SharedSnapshot snapshot = std::move(withIndex);
    // The index counts as touched even if no entry was found: a failed discard is then still
    // checked for an entry that has appeared.
    auto discarding = discardKeepingUndo(
        path, snapshot, true, [this, path] { return engine_.call(&kelvane::DiscardWritable::discardStagedFile, path); },
        [this, path, snapshot](LeftFiles left) { recordDiscardFileAction(path, true, snapshot, std::move(left)); });
    co_await std::move(discarding);
}

// The whole file is snapshotted although one hunk is discarded, so the undo puts back the full
// content and need not apply a patch. The index is not part of it, hence the false below.
QCoro::Task<void> WorkingTreeManager::discardHunk(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file) {
    SharedSnapshot snapshot = co_await discardSnapshot(file.path(), true);
    auto discarding = discardKeepingUndo(
        file.path(), snapshot, false,
        [this, hunk, file] { return engine_.call(&kelvane::DiscardWritable::discardHunk, hunk, file); },
        [this, hunk, file, snapshot](LeftFiles left) { recordDiscardHunkAction(hunk, file, snapshot, std::move(left)); });
    co_await std::move(discarding);
}

// Works like discardHunk, with a different engine call and a plain path in place of a working tree
// file.
QCoro::Task<void> WorkingTreeManager::revertHunk(kelvane::DiffHunk hunk, std::string path) {
    SharedSnapshot snapshot = co_await discardSnapshot(path, true);
    auto reverting = discardKeepingUndo(
        path, snapshot, false, [this, hunk, path] { return engine_.call(&kelvane::RevertWritable::revertHunk, hunk, path); },
        [this, hunk, path, snapshot](LeftFiles left) { recordRevertHunkAction(hunk, path, snapshot, std::move(left)); });
    co_await std::move(reverting);
}

// Runs `discard` and hands `record` the state it left behind. After a success that happens in any
// case; after a failure only when the file or the index really changed. The failure is then
// rethrown, so the caller hears of it even if an undo was recorded.
QCoro::Task<void> WorkingTreeManager::discardKeepingUndo(std::string path, SharedSnapshot snapshot, bool indexTouched,
                                                         std::function<QCoro::Task<void>()> discard,
                                                         std::function<void(LeftFiles)> record) {
    LifetimeGuard guard(this);
    std::exception_ptr failure;
    try {
        auto discarding = discard();
        co_await std::move(discarding);
    } catch (...) {
        // Kept for later because the handling below needs co_await, which a catch block does not
        // allow.
        failure = std::current_exception();
    }
    guard.throwIfGone();
    if (!failure) {
        LeftFiles left;
        // Reading and hashing the file is skipped when nothing may be recorded, as during a redo.
        // `left` then stays null and the record functions return at once.
        if (mayRecord()) left = co_await leftFiles(std::vector<std::string>(1, path));
        guard.throwIfGone();
        record(std::move(left));
        co_return;
    }
    // git may have stopped halfway (a full disk leaves the file cut short, and
    // a staged row's index step done): the undo is kept so that the user's
    // bytes come back once there is room. A discard that changed nothing
    // leaves nothing to undo.
    if (mayRecord()) {
        LeftFiles left;
        bool changed = false;
        try {
            left = co_await leftFiles(std::vector<std::string>(1, path));
            // If the file held object A before and a cut-short write left B, the ids differ and
            // the undo is recorded. If it still holds A, a staged discard can have changed the
            // index alone, which the next check finds.
            changed = !left->front()->holdsSameAs(*snapshot);
            if (!changed && indexTouched) {
                auto reading = engine_.call(&kelvane::DiscardWritable::stagedEntry, path);
                changed = co_await std::move(reading) != snapshot->staged;
            }
        } catch (...) {
            // What is there cannot be read now; the discard's own failure is
            // what the user hears about.
            left = nullptr;
        }
        // The handler above swallowed what the reads threw, a vanished manager included, so
        // existence is checked again before `record` uses it.
        guard.throwIfGone();
        if (left && changed) record(std::move(left));
    }
    std::rethrow_exception(failure);
}

WorkingTreeManager::DiscardSnapshot::Kind WorkingTreeManager::kindAt(const fs::path& location,
                                                                  fs::file_status& status) {
    // Judges the path itself and does not follow a link, so a link to a folder counts as a link. A
    // missing path, or one whose parent is a file, counts as none. Other errors are thrown: an
    // unreadable file taken for a missing one would later make the undo delete what is there.
    // `status` also hands the permissions to the caller.
    std::error_code error;
    status = fs::symlink_status(location, error);
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
        throw fs::filesystem_error("cannot read", location, error);
    }
    if (!fs::exists(status)) return DiscardSnapshot::Kind::none;
    if (fs::is_symlink(status)) return DiscardSnapshot::Kind::link;
    if (fs::is_regular_file(status)) return DiscardSnapshot::Kind::file;
    if (fs::is_directory(status)) {
        // A repository checked out here (a submodule): its own git keeps it.
        if (fs::exists(fs::symlink_status(location / ".git", error))) return DiscardSnapshot::Kind::nestedRepository;
        return DiscardSnapshot::Kind::folder;
    }
    // Sockets, pipes and devices have no content to save. Throwing here ends a discard while its
    // snapshot is being taken, before git has run.
    throw fs::filesystem_error("cannot read", location, std::make_error_code(std::errc::invalid_argument));
}

// Compares content: kinds, object ids, link targets and a nested repository's HEAD. Permissions
// and the saved index entry are not compared, so a change of mode alone counts as the same.
// Entries are matched by position, which works because discardSnapshot sorts them.
bool WorkingTreeManager::DiscardSnapshot::holdsSameAs(const DiscardSnapshot& other) const {
    if (kind != other.kind || objectId != other.objectId || linkTarget != other.linkTarget ||
        nestedHead != other.nestedHead || entries.size() != other.entries.size()) {
        return false;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& mine = entries[i];
        const Entry& theirs = other.entries[i];
        if (mine.path != theirs.path || mine.kind != theirs.kind || mine.objectId != theirs.objectId ||
            mine.linkTarget != theirs.linkTarget) {
            return false;
        }
    }
    return true;
}

// Works in two stages: a worker thread reads kinds, modes and link targets, then the engine hashes
// the regular files in one call. With `keep` false the ids serve comparison; with true the content
// can be written back later.
QCoro::Task<WorkingTreeManager::SharedSnapshot> WorkingTreeManager::discardSnapshot(std::string path, bool keep) {
    const fs::path location = kelvane::workingTreeFile(repoURL_, path);
    LifetimeGuard guard(this);
    // Off the GUI thread: a folder may be large.
    auto read = runBlocking([location, path] {
        // Works on copies of the location and path and not on the manager, which may be deleted
        // while this runs.
        auto snapshot = std::make_shared<DiscardSnapshot>();
        snapshot->path = path;
        fs::file_status status;
        snapshot->kind = kindAt(location, status);
        switch (snapshot->kind) {
            case DiscardSnapshot::Kind::none:
            case DiscardSnapshot::Kind::nestedRepository: break;
            case DiscardSnapshot::Kind::link: snapshot->linkTarget = fs::read_symlink(location); break;
            case DiscardSnapshot::Kind::file: snapshot->mode = status.permissions(); break;
            case DiscardSnapshot::Kind::folder: {
                // A folder where git tracks a file: a restore of the file
                // removes it with all it holds, so every entry is noted, in
                // a fixed order. A repository inside would be lost for good.
                std::vector<fs::path> found;
                // The entries are collected first and examined afterwards, because the iterator
                // gives them in no particular order.
                for (auto it = fs::recursive_directory_iterator(location); it != fs::recursive_directory_iterator();
                     ++it) {
                    found.push_back(it->path());
                }
                // Sorted paths put a folder before what it holds. restore relies on this: the
                // parent must exist before a link is created inside it.
                std::sort(found.begin(), found.end());
                for (const fs::path& inside : found) {
                    DiscardSnapshot::Entry entry;
                    // Paths are kept relative to the repository, as the engine expects them. For
                    // the folder "docs", the file "x/y.txt" inside it becomes "docs/x/y.txt".
                    entry.path = path + "/" + inside.lexically_relative(location).string();
                    fs::file_status entryStatus;
                    entry.kind = kindAt(inside, entryStatus);
                    // The throw happens while the snapshot is taken, so the git command that would
                    // remove the folder is not started.
                    if (entry.kind == DiscardSnapshot::Kind::nestedRepository || inside.filename() == ".git") {
                        throw kelvane::GitError::cannotDiscardFolder(path);
                    }
                    if (entry.kind == DiscardSnapshot::Kind::link) entry.linkTarget = fs::read_symlink(inside);
                    entry.mode = entryStatus.permissions();
                    snapshot->entries.push_back(std::move(entry));
                }
                break;
            }
        }
        return snapshot;
    });
    std::shared_ptr<DiscardSnapshot> snapshot = co_await std::move(read);
    guard.throwIfGone();
    // Collects the regular files in the same order in which the ids are handed out below. With the
    // entries d/sub (folder), d/x (file), d/y (link) and d/z (file), the list is d/x, d/z; ids[0]
    // goes to d/x and ids[1] to d/z.
    std::vector<std::string> files;
    if (snapshot->kind == DiscardSnapshot::Kind::file) files.push_back(path);
    for (const auto& entry : snapshot->entries) {
        if (entry.kind == DiscardSnapshot::Kind::file) files.push_back(entry.path);
    }
    if (!files.empty()) {
        auto hashing = engine_.call(&kelvane::DiscardWritable::workingFileObjectIds, files, keep);
        const std::vector<std::string> ids = co_await std::move(hashing);
        // The ids are matched to files by position alone, so a different count would read past the
        // end or give a file another one's content.
        if (ids.size() != files.size()) throw kelvane::GitError::discardFileFailed(path);
        std::size_t next = 0;
        if (snapshot->kind == DiscardSnapshot::Kind::file) snapshot->objectId = ids[next++];
        for (auto& entry : snapshot->entries) {
            if (entry.kind == DiscardSnapshot::Kind::file) entry.objectId = ids[next++];
        }
    }
    // A submodule is remembered by the commit it has checked out; none of its files are read.
    if (snapshot->kind == DiscardSnapshot::Kind::nestedRepository) {
        auto reading = engine_.call(&kelvane::DiscardWritable::nestedRepositoryHead, path);
        snapshot->nestedHead = co_await std::move(reading);
    }
    co_return snapshot;
}

// Snapshots without keeping content, as the result is used for comparison only. The list sits
// behind a shared pointer on purpose: the undo and the redo of an entry both hold it, and a redo
// replaces its content for the next undo.
QCoro::Task<WorkingTreeManager::LeftFiles> WorkingTreeManager::leftFiles(std::vector<std::string> paths) {
    auto left = std::make_shared<std::vector<SharedSnapshot>>();
    for (const std::string& path : paths) {
        auto reading = discardSnapshot(path);
        left->push_back(co_await std::move(reading));
    }
    co_return left;
}

// Snapshots each path again and throws at the first one that differs. Callers run it before they
// write, so a refusal leaves all files as they are. The list is taken by value, so it cannot
// change under the loop during an await.
QCoro::Task<void> WorkingTreeManager::requireUnchanged(std::vector<SharedSnapshot> expected) {
    LifetimeGuard guard(this);
    for (const SharedSnapshot& file : expected) {
        auto reading = discardSnapshot(file->path);
        const SharedSnapshot now = co_await std::move(reading);
        guard.throwIfGone();
        if (!now->holdsSameAs(*file)) throw UndoError::localChangesInTheWay();
    }
}

// Runs on a worker thread and uses nothing but its arguments. Folders, links and removals are done
// here; file contents are returned as a list, because they live in git's object store and the
// engine has to write them.
std::vector<WorkingTreeManager::BlobWrite> WorkingTreeManager::restore(const DiscardSnapshot& snapshot,
                                                                         const fs::path& repoURL) {
    // What is at the path is replaced, never followed; a linked folder on the
    // way would take the undo outside the work tree.
    const fs::path location = kelvane::replaceableWorkingTreeFile(repoURL, snapshot.path);
    std::error_code error;
    const fs::file_status there = fs::symlink_status(location, error);
    switch (snapshot.kind) {
        case DiscardSnapshot::Kind::link:
            // Removing the last file of a folder may have removed the folder too, so the parents
            // are created again.
            fs::create_directories(location.parent_path());
            base::linkAtomically(location, snapshot.linkTarget->string());
            return {};
        case DiscardSnapshot::Kind::file:
            fs::create_directories(location.parent_path());
            return {BlobWrite{snapshot.path, snapshot.objectId, snapshot.mode}};
        // Nothing to do on disk: putBack checks out the saved commit through the engine.
        case DiscardSnapshot::Kind::nestedRepository: return {};
        case DiscardSnapshot::Kind::folder: {
            // The file the discard brought back makes room for the folder.
            if (fs::exists(there) && !fs::is_directory(there)) fs::remove(location);
            fs::create_directories(location);
            std::vector<BlobWrite> writes;
            // Entries come in sorted order, so each folder is created before the links in it, and
            // the files follow once this function has returned.
            for (const auto& entry : snapshot.entries) {
                const fs::path inside = kelvane::replaceableWorkingTreeFile(repoURL, entry.path);
                switch (entry.kind) {
                    case DiscardSnapshot::Kind::folder: fs::create_directories(inside); break;
                    case DiscardSnapshot::Kind::link: base::linkAtomically(inside, entry.linkTarget.string()); break;
                    case DiscardSnapshot::Kind::file:
                        writes.push_back(BlobWrite{entry.path, entry.objectId, entry.mode});
                        break;
                    case DiscardSnapshot::Kind::none:
                    case DiscardSnapshot::Kind::nestedRepository: break;
                }
            }
            return writes;
        }
        case DiscardSnapshot::Kind::none:
            // The discard brought back a file that was not there: it goes
            // again. A folder stays (a submodule is a repository of its own).
            if (fs::exists(there) && !fs::is_directory(there)) fs::remove(location);
            return {};
    }
    return {};
}

// Order matters: restore prepares folders and clears what is in the way, then the engine writes
// the files into them, and a nested repository's commit is checked out last.
QCoro::Task<void> WorkingTreeManager::putBack(SharedSnapshot snapshot) {
    LifetimeGuard guard(this);
    auto preparing = runBlocking([snapshot, root = repoURL_] { return restore(*snapshot, root); });
    const std::vector<BlobWrite> writes = co_await std::move(preparing);
    guard.throwIfGone();
    // The engine calls check this manager themselves.
    for (const BlobWrite& write : writes) {
        // An unknown mode is a marker value and not a set of permission bits, so it is replaced
        // with 0644 before the cast. A known mode such as 0755 is passed on as it is.
        const auto mode = static_cast<std::uint32_t>(write.mode == fs::perms::unknown ? fs::perms(0644) : write.mode);
        co_await engine_.call(&kelvane::DiscardWritable::writeBlobToWorkingFile, write.objectId, write.path, mode);
    }
    if (snapshot->nestedHead) {
        co_await engine_.call(&kelvane::DiscardWritable::checkoutNestedRepository, snapshot->path,
                              *snapshot->nestedHead);
    }
}

// False during an undo or redo because a redo runs the normal discard methods again; without this
// check each redo would add an entry of its own to the history. Also false when there is no
// history.
bool WorkingTreeManager::mayRecord() const { return actionHistory_ && !actionHistory_->isPerformingUndoRedo(); }

// The undo and the redo capture the same `left`. After a redo it describes the new result, so the
// next undo compares with that and not with the first discard.
void WorkingTreeManager::recordDiscardFileAction(const std::string& path, bool wasStaged, SharedSnapshot snapshot,
                                                 LeftFiles left) {
    if (!mayRecord() || !left) return;
    GitActionRecord record;
    record.name = Localized(QStringLiteral("gitAction.discardFile"), path);
    record.undoOperation = weakly(this, [snapshot, wasStaged, left](WorkingTreeManager& manager) {
        return manager.undoDiscard(snapshot, wasStaged, left);
    });
    record.redoOperation = weakly(this, [path, wasStaged, snapshot, left](WorkingTreeManager& manager) {
        // The redo goes through the public method again, which takes its own snapshot but records
        // nothing while the history is performing a redo.
        return manager.redoOverFile(snapshot, path, left, [&manager, path, wasStaged] {
            return wasStaged ? manager.discardStagedFile(path) : manager.discardFile(path);
        });
    });
    actionHistory_->record(std::move(record));
}

void WorkingTreeManager::recordDiscardHunkAction(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file,
                                                 SharedSnapshot snapshot, LeftFiles left) {
    if (!mayRecord() || !left) return;
    GitActionRecord record;
    record.name = Localized(QStringLiteral("gitAction.discardHunkIn"), file.path());
    // Passes false for restage, and a hunk's snapshot carries no index entry, so this undo writes
    // the file and leaves the index alone.
    record.undoOperation = weakly(this, [snapshot, left](WorkingTreeManager& manager) {
        return manager.undoDiscard(snapshot, false, left);
    });
    record.redoOperation = weakly(this, [hunk = std::move(hunk), file = std::move(file), snapshot,
                                         left](WorkingTreeManager& manager) {
        return manager.redoOverFile(snapshot, file.path(), left,
                                    [&manager, hunk, file] { return manager.discardHunk(hunk, file); });
    });
    actionHistory_->record(std::move(record));
}

void WorkingTreeManager::recordRevertHunkAction(kelvane::DiffHunk hunk, const std::string& path,
                                                SharedSnapshot snapshot, LeftFiles left) {
    if (!mayRecord() || !left) return;
    GitActionRecord record;
    record.name = Localized(QStringLiteral("gitAction.revertHunkIn"), path);
    // Puts back the saved file as a whole instead of applying the hunk in the other direction.
    record.undoOperation = weakly(this, [snapshot, left](WorkingTreeManager& manager) {
        return manager.undoDiscard(snapshot, false, left);
    });
    record.redoOperation = weakly(this, [hunk = std::move(hunk), path, snapshot, left](WorkingTreeManager& manager) {
        return manager.redoOverFile(snapshot, path, left,
                                    [&manager, hunk, path] { return manager.revertHunk(hunk, path); });
    });
    actionHistory_->record(std::move(record));
}

// Checks first, then restores the file, then the index, then reloads. The file must come before
// the index because the stageFile branch stages what is on disk. A failing step throws, and the
// later ones do not run.
QCoro::Task<void> WorkingTreeManager::undoDiscard(SharedSnapshot snapshot, bool restage, LeftFiles left) {
    LifetimeGuard guard(this);
    // Bytes written since the action (in a terminal, say) would be lost.
    auto checking = requireUnchanged(*left);
    co_await std::move(checking);
    guard.throwIfGone();
    auto putting = putBack(snapshot);
    co_await std::move(putting);
    guard.throwIfGone();
    // The index entry goes back as it was: a staged file's object and mode
    // (a partly staged file is split as before), or the intent to add.
    if (snapshot->staged && (restage || snapshot->staged->intentToAdd)) {
        // Also taken with restage false when the saved entry is an intent to add. For an ordinary
        // unstaged discard neither branch runs, and the index stays as it is.
        co_await engine_.call(&kelvane::DiscardWritable::putStagedEntry, snapshot->path, *snapshot->staged);
    } else if (restage) {
        // The path had no index entry to save, as with a staged deletion, so the state just put
        // back on disk is staged instead.
        auto staging = stageFile(snapshot->path);
        co_await std::move(staging);
    }
    guard.throwIfGone();
    co_await loadWorkingTree();
}

// Requires the file to be as it was before the first discard; otherwise the redo would throw away
// edits made since the undo.
QCoro::Task<void> WorkingTreeManager::redoOverFile(SharedSnapshot snapshot, std::string path, LeftFiles left,
                                                   std::function<QCoro::Task<void>()> redo) {
    LifetimeGuard guard(this);
    auto checking = requireUnchanged(std::vector<SharedSnapshot>(1, snapshot));
    co_await std::move(checking);
    guard.throwIfGone();
    auto redoing = redo();
    co_await std::move(redoing);
    guard.throwIfGone();
    // The state left by this run is written through the shared pointer. With the old value in
    // place, the next undo could refuse because of a difference the redo itself made.
    auto reading = discardSnapshot(path);
    const SharedSnapshot now = co_await std::move(reading);
    guard.throwIfGone();
    *left = std::vector<SharedSnapshot>(1, now);
    co_await loadWorkingTree();
}

// files from a stash

QCoro::Task<void> WorkingTreeManager::restoreFromStash(std::string stash, std::vector<std::string> paths) {
    if (paths.empty()) co_return;
    // Uncommitted edits of these files are overwritten: their bytes are kept
    // first, as a discard keeps them.
    std::vector<SharedSnapshot> snapshots;
    snapshots.reserve(paths.size());
    for (const std::string& path : paths) {
        auto reading = discardSnapshot(path, true);
        // All files are snapshotted before the engine call below, which may overwrite any of them.
        // A snapshot that fails ends the restore with no file changed.
        snapshots.push_back(co_await std::move(reading));
    }
    if (paths.size() == 1) {
        co_await engine_.call(&kelvane::StashWritable::stashRestoreFile, stash, paths.front());
    } else {
        co_await engine_.call(&kelvane::StashWritable::stashRestoreFiles, stash, paths);
    }
    LeftFiles left;
    // When redoStashRestore calls this, nothing may be recorded, so `left` stays null and no
    // second entry is made; the redo then refreshes its own list.
    if (mayRecord()) left = co_await leftFiles(paths);
    recordStashRestoreAction(std::move(stash), std::move(paths), std::move(snapshots), std::move(left));
}

void WorkingTreeManager::recordStashRestoreAction(std::string stash, std::vector<std::string> paths,
                                                  std::vector<SharedSnapshot> snapshots, LeftFiles left) {
    if (!mayRecord() || !left) return;
    GitActionRecord record;
    record.name = paths.size() == 1 ? Localized(QStringLiteral("gitAction.applyStashedFile"), paths.front())
                                    : Localized(QStringLiteral("gitAction.applyStashedFiles"), paths.size());
    // This closure copies the snapshots, and the redo closure below moves them. The order must
    // stay: created after the move, the undo would hold an empty list and restore nothing.
    record.undoOperation = weakly(this, [snapshots, left](WorkingTreeManager& manager) {
        return manager.undoStashRestore(snapshots, left);
    });
    record.redoOperation = weakly(this, [stash = std::move(stash), paths = std::move(paths),
                                         snapshots = std::move(snapshots), left](WorkingTreeManager& manager) {
        return manager.redoStashRestore(stash, paths, snapshots, left);
    });
    actionHistory_->record(std::move(record));
}

QCoro::Task<void> WorkingTreeManager::undoStashRestore(std::vector<SharedSnapshot> snapshots, LeftFiles left) {
    LifetimeGuard guard(this);
    // All files are checked before the first is written, so if one of three was edited since, none
    // of the three is put back.
    auto checking = requireUnchanged(*left);
    co_await std::move(checking);
    guard.throwIfGone();
    // Only working files are restored, in the order of the paths; the index is not written here.
    for (const SharedSnapshot& snapshot : snapshots) {
        auto putting = putBack(snapshot);
        co_await std::move(putting);
        guard.throwIfGone();
    }
    co_await loadWorkingTree();
}

QCoro::Task<void> WorkingTreeManager::redoStashRestore(std::string stash, std::vector<std::string> paths,
                                                       std::vector<SharedSnapshot> snapshots, LeftFiles left) {
    LifetimeGuard guard(this);
    // Each file must again hold what it held before the restore, or the stash would overwrite
    // newer edits.
    auto checking = requireUnchanged(snapshots);
    co_await std::move(checking);
    guard.throwIfGone();
    // The paths are copied, not moved, because they are needed again for the read below.
    auto restoring = restoreFromStash(std::move(stash), paths);
    co_await std::move(restoring);
    guard.throwIfGone();
    // As in redoOverFile, the shared list is refreshed, here for all the paths, so that the next
    // undo accepts what this redo wrote.
    auto reading = leftFiles(paths);
    *left = *co_await std::move(reading);
    guard.throwIfGone();
    co_await loadWorkingTree();
}

}  // namespace nemora
