#pragma once

#include <kelvane/Diffing/GitDiffParser.h>
#include <kelvane/Diffing/PatchGenerator.h>
#include <kelvane/GitCommand/CommandRunner.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitCommand/GitCommandable.h>
#include <kelvane/GitRepository/DiffMemo.h>
#include <kelvane/GitRepository/GitEventPublisher.h>
#include <kelvane/GitRepository/RepositoryLocation.h>
#include <kelvane/Models/CloneProgress.h>
#include <kelvane/ObjectCache/ObjectCacheProtocol.h>
#include <kelvane/Protocols/GitRepositoryProtocol.h>
#include <kelvane/RefReader/RefReaderProtocol.h>
#include <kelvane/WorkingTree/WorkingTreeParser.h>
#include <kelvane/WorkingTree/WorkingTreeReaderProtocol.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

// The engine's object for one repository folder. It owns the runners, readers,
// parsers and event publisher of the repository; every operation blocks the
// calling thread and is safe from any thread. Its parts guard their own state,
// so operations of one repository may overlap (a fetch does not hold up
// staging), as git processes of one repository may.
class GitRepository final : public GitRepositoryProtocol {
public:
    GitRepository(std::filesystem::path url, std::shared_ptr<ObjectCacheProtocol> cache);
    // The work tree at `location.workTree`, of the repository in its git
    // folder when one is named.
    GitRepository(const RepositoryLocation& location, std::shared_ptr<ObjectCacheProtocol> cache);
    // For tests: runners of the caller's choice, and the diff memo's clock.
    GitRepository(std::filesystem::path url, std::shared_ptr<ObjectCacheProtocol> cache,
                  std::shared_ptr<GitCommandable> commandRunner, std::shared_ptr<GitCommandable> backgroundRunner,
                  std::optional<std::filesystem::path> gitDirectory = std::nullopt,
                  DiffMemo::Now now = DiffMemo::Clock::now);
    ~GitRepository() override;

    GitRepository(const GitRepository&) = delete;
    GitRepository& operator=(const GitRepository&) = delete;

    const std::filesystem::path& url() const override { return url_; }
    AsyncStream<GitEvent> events() override;
    void executeWorkflow(const GitWorkflow& workflow) override;

    // The git directory: the one the repository was opened with, else
    // ".git" itself, or where a ".git" file (a linked worktree or a
    // submodule) points.
    std::filesystem::path gitURL() const;
    static std::filesystem::path gitDirectory(const std::filesystem::path& workingTree);

    const std::vector<std::string>& protectedBranches() const { return protectedBranches_; }

    // Clones `url` into `to` (whose parent folder must exist) and returns at
    // once. The stream carries git's progress lines as they come and finishes
    // with the runner's error or GitError::cloneFailed (git's trimmed message)
    // when the clone fails. The clone runs to its end even when nobody reads;
    // cancelling `token` kills git and finishes the stream with
    // base::CancellationError. The clone's thread is joined before the process exits.
    static AsyncStream<CloneProgress> clone(const std::string& url, const std::filesystem::path& to,
                                            const base::CancellationToken& token = base::CancellationToken::none(),
                                            CommandRunner::GitLookup lookup = CommandRunner::GitLookup::standard());
    // Where git runs for the repository git finds from `folder`: the top of
    // its work tree (the folder itself, or the one above it that holds the
    // repository), with the git folder when git finds no repository from
    // that top (core.worktree names another folder). Throws GitError
    // notARepository where git finds none, and bareRepository and
    // insideGitFolder where the repository has no work tree to show. Runs
    // git; blocks.
    static RepositoryLocation locate(const std::filesystem::path& folder,
                                     const CommandRunner::GitLookup& lookup = CommandRunner::GitLookup::standard());
    // The folder that opens (and is remembered for) the repository git finds
    // from `folder`: the top of its work tree, or `folder` itself where the
    // work tree is elsewhere and git finds the repository only from here.
    // Throws as locate does.
    static std::filesystem::path workspaceFolder(
        const std::filesystem::path& folder,
        const CommandRunner::GitLookup& lookup = CommandRunner::GitLookup::standard());
    // The repository's name in a remote address: the last path piece without ".git".
    static std::optional<std::string> repoName(const std::string& from);

    // CommitReadable, CommitWritable: GitRepository+Commits.cpp
    std::optional<Commit> getCommit(const std::string& revision) override;
    std::vector<Commit> getAllCommits(std::int64_t limit, const std::vector<std::string>& additionalRefs) override;
    std::optional<std::string> getHEAD() override;
    std::optional<std::string> getHEADBranch() override;
    CommittedFiles getCommittedFiles(const std::string& commitId) override;
    CommittedFiles getStashedFiles(const std::string& stashRef) override;
    void commit(const std::string& message) override;

    // WorkingTreeReadable, IgnoreWritable: GitRepository+WorkingTree.cpp
    WorkingTreeStatus getWorkingTreeStatus() override;
    void requireWorkTreeTop() override;
    // Appends one line to the working tree's ".gitignore" unless that exact
    // line is there. Throws std::invalid_argument for a pattern that is not
    // one line of UTF-8, LinkedPathError when ".gitignore" is a symbolic
    // link, and std::filesystem::filesystem_error when the file cannot be
    // read or replaced (it is then left as it was).
    void ignore(const std::string& pattern) override;
    // The pattern that ignores exactly the file or folder at `path` (relative
    // to the working tree, "/" between components): anchored at the root,
    // with git's pattern characters and trailing spaces escaped. Throws
    // std::invalid_argument for a path no ignore line can name (a line break,
    // a NUL, not UTF-8, empty).
    static std::string ignorePatternForPath(const std::string& path);

    // BranchReadable, BranchWritable: GitRepository+Branches.cpp
    Branches getBranches() override;
    std::optional<Upstream> getUpstream(const std::optional<std::string>& branch) override;
    AheadBehind getAheadBehind(const std::string& local, const std::string& upstream) override;
    std::unordered_map<std::string, BranchSyncState> getBranchSyncState() override;
    void push(const std::optional<std::string>& remote, const std::optional<std::string>& branch, bool setUpstream, bool force,
              const base::CancellationToken& token = base::CancellationToken::none()) override;
    void checkoutBranch(const std::string& name, bool createNew) override;
    void deleteBranch(const std::string& name, bool force) override;
    void deleteRemoteBranch(const std::string& name, const std::optional<std::string>& expectedCommit) override;

    // RefReadable, TagWritable: GitRepository+Tags.cpp
    using TagWritable::pushTag;
    RefsByCommit getRefs() override;
    std::unordered_set<std::string> getRemoteTagNames(const std::string& remote,
                                                      const base::CancellationToken& token = base::CancellationToken::none()) override;
    void createTag(const std::string& name, const std::string& ref, const std::optional<std::string>& message) override;
    void deleteTag(const std::string& name) override;
    void deleteRemoteTag(const std::string& name, const std::string& remote) override;
    void pushTag(const std::string& name, const std::string& remote, bool force) override;
    void moveTag(const std::string& name, const std::string& target) override;
    std::optional<std::string> getTagObject(const std::string& name) override;
    std::optional<std::string> resolveCommit(const std::string& revision) override;
    void restoreTag(const std::string& name, const std::string& objectId) override;
    void dropCachedRefs() override;

    // RemoteWritable: GitRepository+Remotes.cpp
    void fetch(const std::optional<std::string>& remote, bool prune,
               const base::CancellationToken& token = base::CancellationToken::none()) override;
    void fetchUnattended(const std::optional<std::string>& remote, bool prune,
                         const base::CancellationToken& token = base::CancellationToken::none()) override;
    void pull(const std::optional<std::string>& remote, const std::optional<std::string>& branch,
              const base::CancellationToken& token = base::CancellationToken::none()) override;
    void addRemote(const std::string& name, const std::string& url, const std::filesystem::path& folder) override;

    // HistoryReadable: GitRepository+History.cpp
    std::optional<std::string> mergeBase(const std::string& first, const std::string& second) override;
    std::vector<Commit> fileHistory(const std::string& path, const std::string& range, std::int64_t limit) override;
    std::vector<RangeDiffEntry> rangeDiff(const std::string& base, const std::string& oldTip, const std::string& newTip, std::optional<std::int64_t> creationFactor, bool includePatches) override;

    // ConflictReadable, ConflictWritable: GitRepository+Conflicts.cpp
    std::unordered_set<std::string> getConflictedFiles() override;
    std::vector<std::string> resolvedFiles() override;
    std::optional<ConflictOperation> conflictOperation() override;
    std::optional<std::string> theirsCommitHash() override;
    std::optional<std::string> theirsBranchName() override;
    std::optional<std::string> rebaseHeadName() override;
    std::optional<std::string> rebaseOnto() override;
    std::optional<std::string> rebaseOriginalHead() override;
    void abortOperation() override;
    void continueOperation() override;
    void skipOperation() override;

    // MergeWritable, RebaseWritable, CherryPickWritable, RevertWritable, ResetWritable: GitRepository+Merge.cpp
    void merge(const std::string& branch, bool noFastForward) override;
    void rebase(const std::optional<std::string>& branch, const std::string& onto) override;
    void cherryPick(const std::string& commitHash) override;
    void revertCommit(const std::string& commitHash) override;
    void revertHunk(const DiffHunk& hunk, const std::string& path) override;
    void reset(const std::string& target, ResetMode mode) override;
    void resetKeepingChanges(const std::string& target) override;

    // StashReadable, StashWritable: GitRepository+Stash.cpp
    std::vector<Stash> getStashes() override;
    std::optional<std::string> stashPush(const std::optional<std::string>& message) override;
    void stashPop(const std::string& stash) override;
    void stashApply(const std::string& stash) override;
    void stashDrop(const std::string& stash) override;
    std::optional<std::string> stashFile(const std::string& path, const std::optional<std::string>& message) override;
    std::optional<std::string> stashFiles(const std::vector<std::string>& paths, const std::optional<std::string>& message) override;
    void stashRestoreFile(const std::string& stash, const std::string& path) override;
    void stashRestoreFiles(const std::string& stash, const std::vector<std::string>& paths) override;

    // DiffReadable: GitRepository+Diff.cpp
    std::vector<DiffHunk> getFileDiff(const std::string& commitId, const std::string& path,
                                      const std::optional<std::string>& previousPath) override;
    std::vector<DiffHunk> getUnstagedDiff(const WorkingTreeFile& file) override;
    std::optional<FileModeChange> getModeChange(const std::string& path, const std::optional<std::string>& previousPath,
                                                const std::optional<std::string>& commitId, bool staged) override;
    std::vector<DiffHunk> getStagedDiff(const WorkingTreeFile& file) override;
    std::string getRawStagedDiff() override;
    LineStats getLineStats(const std::optional<std::string>& commitId) override;
    std::string getFileContent(const std::string& path, const std::string& ref) override;
    std::optional<std::string> readIndexStage(const std::string& path, std::int64_t stage) override;
    std::optional<std::string> readIndexStageForWorkingTree(const std::string& path, std::int64_t stage) override;
    std::optional<FileMode> readIndexStageMode(const std::string& path, std::int64_t stage) override;
    std::optional<std::string> readBlob(const std::string& commitId, const std::string& path) override;

    // StagingWritable: GitRepository+Staging.cpp
    void stageFile(const std::string& path) override;
    void stageFiles(const std::vector<std::string>& paths) override;
    void setStagedExecutable(const std::string& path, bool executable) override;
    void stageAllFiles() override;
    void unstageFile(const std::string& path) override;
    void unstageFiles(const std::vector<std::string>& paths) override;
    void unstageAllFiles() override;
    void stageHunk(const DiffHunk& hunk, const WorkingTreeFile& file) override;
    void unstageHunk(const DiffHunk& hunk, const WorkingTreeFile& file) override;
    void stageLine(std::int64_t lineIndex, std::optional<std::int64_t> oldNum, std::optional<std::int64_t> newNum, const DiffHunk& hunk, const WorkingTreeFile& file) override;
    void unstageLine(std::int64_t lineIndex, std::optional<std::int64_t> oldNum, std::optional<std::int64_t> newNum, const DiffHunk& hunk, const WorkingTreeFile& file) override;

    // DiscardWritable: GitRepository+Discard.cpp
    void discardFile(const std::string& path) override;
    void discardAllFiles() override;
    void discardHunk(const DiffHunk& hunk, const WorkingTreeFile& file) override;
    void discardUnstagedChanges() override;
    void discardStagedFile(const std::string& path) override;
    std::vector<std::string> workingFileObjectIds(const std::vector<std::string>& paths, bool keep) override;
    void writeBlobToWorkingFile(const std::string& objectId, const std::string& path, std::uint32_t mode) override;
    std::optional<StagedEntry> stagedEntry(const std::string& path) override;
    void putStagedEntry(const std::string& path, const StagedEntry& entry) override;
    NestedRepositoryHead nestedRepositoryHead(const std::string& path) override;
    void checkoutNestedRepository(const std::string& path, const NestedRepositoryHead& head) override;

private:
    void runFetch(const GitCommand& command, const base::CancellationToken& token);
    // A push git refused only because the remote's branch moved on: every
    // ref git reports as refused is "[rejected]" for "(fetch first)" or
    // "(non-fast-forward)", so a force push would go through. Refusals by
    // the server itself (hooks, protected or checked-out branches) are not.
    static bool pushRefusedAsBehind(const CommandResult& result);
    // git reported refs the remote did not take, for any reason.
    static bool pushRefused(const CommandResult& result);
    // Throws remoteStalled when git gave up on a silent remote.
    static void refuseStall(const CommandResult& result, const std::string& remote);
    // Fetches what a pull of the current branch needs, without the write
    // lock; returns the run that then integrates it, none to pull in one run.
    std::optional<GitCommand> fetchForPull(const std::optional<std::string>& remote,
                                           const std::optional<std::string>& branch, const base::CancellationToken& token);
    [[noreturn]] static void throwPullFailure(const CommandResult& result, const std::optional<std::string>& remote);
    // Whether the entry was added with intent only (`add -N`).
    bool isIntentToAdd(const IndexEntry& entry);
    // Moves a submodule back to the commit its index entry records.
    void checkOutRecordedCommit(const std::string& path, const IndexEntry& entry);
    // The settings of a run nobody watches, with the user's ssh command read
    // now; none when the repository's own settings or hooks name a program
    // the run would start (RepositoryOwnPrograms), and it is then skipped.
    std::optional<GitCommand::Unattended> unattended();
    // Drops what any change of HEAD, refs or the index makes stale.
    void invalidateHeadRefsAndIndex();
    // The same, plus every cached commit: for runs that may rewrite history.
    void invalidateHeadRefsCommitsAndIndex();

    // Private helper of GitRepository+Staging.cpp: renames between the index
    // and the working tree, looked for only where the index can hold one.
    std::map<std::string, std::string> unstagedRenames() const;

    // Private helpers of GitRepository+Conflicts.cpp.
    // The branch quoted first in MERGE_MSG, last path piece only.
    std::optional<std::string> mergeMessageBranchName();
    // A trimmed, non-empty file of the rebase-merge folder.
    std::optional<std::string> rebaseStateValue(const std::string& name);

    // Private helpers of GitRepository+Stash.cpp.
    // The checks and cache steps shared by the three pushes.
    std::optional<std::string> finishStashPush(const CommandResult& result);
    // Drops what a pop or apply may have changed, conflicts or not.
    void invalidateAfterStashApply();
    void restoreFromStash(const std::string& stash, const std::vector<std::string>& paths);
    // Where the stash whose commit is `stash` stands in git's list now;
    // stashGone when it is no longer a stash, `failure` when git cannot list.
    std::int64_t currentStashPosition(const std::string& stash, GitError (*failure)());

    // Private helpers of GitRepository+Diff.cpp.
    // A diff read while git wrote it: how many bytes git wrote, and their hunks.
    struct StreamedDiff {
        int exitCode = 0;
        std::size_t bytes = 0;
        std::vector<DiffHunk> hunks;
        // With `keepCopy`, a second set of the hunks for the cache, where the
        // parse could keep one.
        std::optional<GitDiffParser::Incremental::Copy> copy;
    };
    // The hunks are read only when git succeeded; throws base::CancellationError
    // when `token` was cancelled, even after git finished.
    StreamedDiff streamDiff(const GitCommand& command, const base::CancellationToken& token, bool keepCopy = false);
    // `firstParentDiff`: git's diff against the first parent, when already read.
    std::vector<DiffHunk> fetchFileDiff(const Commit& commit, const std::string& path,
                                        const std::optional<std::string>& previousPath,
                                        std::optional<StreamedDiff> firstParentDiff = std::nullopt);
    std::vector<DiffHunk> getDiffForRegularCommit(const std::string& commitId, const std::string& parentId,
                                                  const std::string& path,
                                                  const std::optional<std::string>& previousPath);
    std::vector<DiffHunk> getDiffForUntrackedStashFile(const std::string& commitId, const std::string& path);
    // The file as added to the empty tree by `commitId`.
    std::vector<DiffHunk> diffFromEmptyTree(const std::string& commitId, const std::string& path);
    // The empty tree's id in this repository's object format, asked of git once.
    std::string emptyTreeId();
    std::int64_t countUntrackedLines();

    // Private helpers of GitRepository+Staging.cpp.
    PatchGenerator patchGenerator_;
    void checkIndex(const WorkingTreeFile& file);
    // The file's current diff (staged or unstaged side), when it still holds
    // the hunk exactly as given: a stale hunk's numbers could put a change at
    // the wrong place. Answered from the memo when the files are as they were
    // when it last read this diff.
    std::optional<DiffMemo::Diff> currentDiffHolding(const DiffHunk& hunk, const WorkingTreeFile& file, bool staged);
    // Runs git's diff of one side of a file and parses it; remembers a small
    // one when nothing it depends on changed around the run. None when git
    // fails (its result then goes to `failure`). With `take`, the hunks are moved there, and the result holds
    // them only when they were remembered.
    // `previousPath`: the other path of a rename or copy; such a diff is
    // never remembered, as the memo knows a path's state only by its own.
    std::optional<DiffMemo::Diff> readFileDiff(const std::string& path, bool staged, bool untracked,
                                               const std::optional<std::string>& previousPath,
                                               std::vector<DiffHunk>* take = nullptr,
                                               std::optional<CommandResult>* failure = nullptr);
    std::optional<DiffMemo::Diff> stagedDiffHolding(const DiffHunk& hunk, const WorkingTreeFile& file);
    void cleanupAfterUnstaging(const std::string& path);
    void completeStagedDeletion(const std::string& path);


    std::vector<std::string> protectedBranches_;
    std::shared_ptr<GitEventPublisher> eventPublisher_;
    std::shared_ptr<const WorkingTreeParser> workingTreeParser_;
    std::shared_ptr<WorkingTreeReaderProtocol> workingTree_;
    std::shared_ptr<GitCommandable> commandRunner_;
    std::shared_ptr<GitCommandable> backgroundRunner_;
    std::shared_ptr<RefReaderProtocol> refReader_;
    std::shared_ptr<ObjectCacheProtocol> cache_;
    GitDiffParser diffParser_;
    std::filesystem::path url_;
    std::optional<std::filesystem::path> gitDirectory_;
    std::unique_ptr<DiffMemo> diffMemo_;
    // Held by the runners around every index or ref write, and by operations
    // across a check and the write or removal that depends on it.
    std::shared_ptr<std::recursive_mutex> writeLock_;
    // The ignore file is read, compared and rewritten as one step.
    std::mutex ignoreMutex_;
    std::mutex emptyTreeMutex_;
    std::optional<std::string> emptyTree_;
};

}  // namespace kelvane
