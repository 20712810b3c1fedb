#pragma once

#include "Core/Domain/Diff/DiffLineModel.h"
#include "Core/Domain/GitFile.h"
#include "Core/Git/EngineClient.h"
#include "Core/Managers/ConflictManagerProtocol.h"
#include "Core/Managers/WorkingTreeRefreshing.h"
#include <kelvane/Diffing/DiffHunk.h>
#include <kelvane/Models/GitChangeType.h>
#include <kelvane/Models/WorkingTreeFile.h>
#include <kelvane/Models/WorkingTreeStatus.h>
#include <kelvane/Protocols/GitRepositoryProtocol.h>

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nemora {

class GitActionHistory;

// The working tree of one open repository as the file lists show it: the
// unstaged and the staged rows (sorted by path), whether there are changes or
// unmerged files, and two counters the views watch. A reload publishes only
// when the status, or whether the stopped operation can continue, differs
// from what was published last. Also the file, hunk and line operations of
// the working tree; the four discards that can be undone, and files taken
// from a stash, record undo entries.
// Lives on the GUI thread.
class WorkingTreeManager final : public QObject, public WorkingTreeRefreshing {
    Q_OBJECT

public:
    // `conflictManager` and `actionHistory` may be null: no conflict state is
    // read, or nothing is recorded.
    WorkingTreeManager(std::shared_ptr<kelvane::GitRepositoryProtocol> repository, std::filesystem::path repoURL,
                       ConflictManagerProtocol* conflictManager, GitActionHistory* actionHistory,
                       QObject* parent = nullptr);
    ~WorkingTreeManager() override;

    const std::filesystem::path& repoURL() const { return repoURL_; }
    bool hasChanges() const { return hasChanges_; }
    bool hasUnmergedFiles() const { return hasUnmergedFiles_; }
    // Moves by one after every successful reload asked for by the file system.
    std::int64_t fsTriggeredVersion() const { return fsTriggeredVersion_; }
    const std::vector<GitFile>& unstaged() const { return unstaged_; }
    const std::vector<GitFile>& staged() const { return staged_; }
    // The conflicted rows of `unstaged`, in list order.
    std::vector<kelvane::WorkingTreeFile> conflictedFiles() const;

    // Reads the status (and the conflict state) and publishes what changed.
    // Returns whether it published.
    QCoro::Task<bool> loadWorkingTree();
    QCoro::Task<void> loadWorkingTreeFromFS() override;

    // One engine call each; no reload, no undo entry.
    QCoro::Task<void> stageFile(std::string path);
    QCoro::Task<void> stageFiles(std::vector<std::string> paths);
    QCoro::Task<void> unstageFile(std::string path);
    QCoro::Task<void> unstageFiles(std::vector<std::string> paths);
    QCoro::Task<void> stageAllFiles();
    QCoro::Task<void> unstageAllFiles();
    QCoro::Task<void> stageHunk(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file);
    QCoro::Task<void> unstageHunk(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file);
    QCoro::Task<void> stageLine(std::int64_t lineIndex, DiffLineModel line, kelvane::DiffHunk hunk,
                                kelvane::WorkingTreeFile file);
    QCoro::Task<void> unstageLine(std::int64_t lineIndex, DiffLineModel line, kelvane::DiffHunk hunk,
                                  kelvane::WorkingTreeFile file);
    QCoro::Task<void> discardAllFiles();
    QCoro::Task<void> discardUnstagedChanges();
    QCoro::Task<void> ignore(std::string pattern);
    QCoro::Task<std::string> getRawStagedDiff();

    // Each keeps the working file's bytes first (a file that cannot be read
    // stops it before git runs), then discards, then records an undo entry
    // that puts those bytes back.
    QCoro::Task<void> discardFile(std::string path);
    // Drops the path's staged and unstaged changes; a file HEAD lacks (new,
    // or a rename's new side) leaves the index and the disk.
    QCoro::Task<void> discardStagedFile(std::string path);
    QCoro::Task<void> discardHunk(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file);
    QCoro::Task<void> revertHunk(kelvane::DiffHunk hunk, std::string path);
    // Writes the paths as the stash whose commit is `stash` holds them over
    // the working files (the index keeps what it has); the undo entry puts
    // back the bytes each file had. A stash that is gone changes nothing.
    QCoro::Task<void> restoreFromStash(std::string stash, std::vector<std::string> paths);

signals:
    void hasChangesChanged();
    void hasUnmergedFilesChanged();
    // Every publication of a load, changed or not.
    void contentPublished();
    void fsTriggeredVersionChanged();
    void unstagedChanged();
    void stagedChanged();

private:
    struct FileStatus {
        std::string path;
        std::optional<kelvane::GitChangeType> staged;
        std::optional<kelvane::GitChangeType> unstaged;
        friend bool operator==(const FileStatus&, const FileStatus&) = default;
    };
    // What the last published load saw: only paths and change types, sorted,
    // so git's output order does not matter.
    struct Snapshot {
        bool hasChanges = false;
        bool hasUnmergedFiles = false;
        bool canContinueOperation = false;
        std::vector<FileStatus> files;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };
    // The two lists a load publishes.
    struct FileLists {
        std::vector<GitFile> unstaged;
        std::vector<GitFile> staged;
    };
    static std::vector<std::size_t> pathOrder(const kelvane::WorkingTreeStatus::Files& files);
    // The files in `order` as the lists show them.
    static FileLists listed(const kelvane::WorkingTreeStatus::Files& files, const std::vector<std::size_t>& order,
                            bool hasConflicts);
    // Writes the load's lists and snapshot, then tells what changed.
    void publish(Snapshot snapshot, FileLists lists, std::uint64_t load);
    // What was at a path just before a discard. Bytes are kept in git's
    // object store, never in memory (a file of any size costs its id); a
    // symbolic link is kept as its target, never followed.
    struct DiscardSnapshot {
        enum class Kind { none, file, link, folder, nestedRepository };
        // One file, link or folder inside a folder that took a tracked file's
        // place; its path is relative to the repository root.
        struct Entry {
            std::string path;
            Kind kind = Kind::file;
            std::string objectId;
            std::filesystem::path linkTarget;
            std::filesystem::perms mode = std::filesystem::perms::unknown;
            friend bool operator==(const Entry&, const Entry&) = default;
        };
        std::string path;
        Kind kind = Kind::none;
        std::string objectId;  // a file's blob
        std::optional<std::filesystem::path> linkTarget;
        std::filesystem::perms mode = std::filesystem::perms::unknown;
        std::vector<Entry> entries;                                 // a folder's
        std::optional<kelvane::NestedRepositoryHead> nestedHead;  // a submodule's checkout
        // The index entry before the discard: of a staged file, or of one
        // added with intent (the discard takes that entry out).
        std::optional<kelvane::StagedEntry> staged;
        bool hadFile() const { return kind != Kind::none; }
        // Whether the path holds the same as `other` (ids, targets and
        // entries; git may leave the mode bits as it likes).
        bool holdsSameAs(const DiscardSnapshot& other) const;
    };
    using SharedSnapshot = std::shared_ptr<const DiscardSnapshot>;
    // What a path holds, never followed. A named pipe, socket or device has
    // no bytes to keep (opening a pipe would wait for a writer for ever), so
    // it stops the discard before git runs.
    static DiscardSnapshot::Kind kindAt(const std::filesystem::path& location, std::filesystem::file_status& status);
    // The files as the action, or its last redo, left them.
    using LeftFiles = std::shared_ptr<std::vector<SharedSnapshot>>;

    // With `keep` the bytes go into the object store for an undo; without,
    // their ids are only computed, to compare.
    QCoro::Task<SharedSnapshot> discardSnapshot(std::string path, bool keep = false);
    QCoro::Task<LeftFiles> leftFiles(std::vector<std::string> paths);
    // A file to fill from the object store.
    struct BlobWrite {
        std::string path;
        std::string objectId;
        std::filesystem::perms mode;
    };
    // Blocking: puts back what needs no git (a link, a folder's folders and
    // links, the absence of a file) and returns the files still to write.
    static std::vector<BlobWrite> restore(const DiscardSnapshot& snapshot, const std::filesystem::path& repoURL);
    // The whole of it: restore() off the GUI thread, then the files and a
    // submodule's checkout through git.
    QCoro::Task<void> putBack(SharedSnapshot snapshot);
    // Refuses with UndoError::localChangesInTheWay unless every file still
    // holds what `expected` saw.
    QCoro::Task<void> requireUnchanged(std::vector<SharedSnapshot> expected);

    // Runs a discard of the one file `snapshot` saw, then hands `record` what
    // it left (nothing without a history). A discard that fails after
    // changing the file, or the index when `indexTouched`, is recorded all
    // the same before its failure goes on.
    QCoro::Task<void> discardKeepingUndo(std::string path, SharedSnapshot snapshot, bool indexTouched,
                                         std::function<QCoro::Task<void>()> discard,
                                         std::function<void(LeftFiles)> record);
    bool mayRecord() const;
    void recordDiscardFileAction(const std::string& path, bool wasStaged, SharedSnapshot snapshot, LeftFiles left);
    void recordDiscardHunkAction(kelvane::DiffHunk hunk, kelvane::WorkingTreeFile file, SharedSnapshot snapshot,
                                 LeftFiles left);
    void recordRevertHunkAction(kelvane::DiffHunk hunk, const std::string& path, SharedSnapshot snapshot,
                                LeftFiles left);

    // The bodies of the recorded operations, which the history reaches
    // weakly; each ends with base::CancellationError once this manager is gone.
    // An undo runs only over the files as `left` saw them, a redo only over
    // the files as the undo put them back, and a redo notes what it left.
    QCoro::Task<void> undoDiscard(SharedSnapshot snapshot, bool restage, LeftFiles left);
    // The redo of a discard or revert in one file: `redo` runs it again.
    QCoro::Task<void> redoOverFile(SharedSnapshot snapshot, std::string path, LeftFiles left,
                                   std::function<QCoro::Task<void>()> redo);
    void recordStashRestoreAction(std::string stash, std::vector<std::string> paths,
                                  std::vector<SharedSnapshot> snapshots, LeftFiles left);
    QCoro::Task<void> undoStashRestore(std::vector<SharedSnapshot> snapshots, LeftFiles left);
    QCoro::Task<void> redoStashRestore(std::string stash, std::vector<std::string> paths,
                                       std::vector<SharedSnapshot> snapshots, LeftFiles left);

    EngineClient engine_;
    std::filesystem::path repoURL_;
    QPointer<ConflictManagerProtocol> conflictManager_;
    QPointer<GitActionHistory> actionHistory_;

    std::optional<Snapshot> lastStatusSnapshot_;
    // Loads overlap; one that started before the load published last must not
    // put its older status back.
    std::uint64_t loadsStarted_ = 0;
    std::uint64_t lastPublishedLoad_ = 0;

    bool hasChanges_ = false;
    bool hasUnmergedFiles_ = false;
    std::int64_t fsTriggeredVersion_ = 0;
    std::vector<GitFile> unstaged_;
    std::vector<GitFile> staged_;
};

}  // namespace nemora
