#pragma once

#include <kelvane/GitCommand/GitCommandTraits.h>
#include <kelvane/Models/ResetMode.h>

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelvane {

// Every invocation of git the engine makes. Each case is a small struct; build
// one with designated initialisers, e.g. GitCommand{GitCommand::Push{.force = true}}.
// `arguments()` is the complete wire format: nothing else assembles git arguments.
class GitCommand {
public:
    using Text = std::string;
    using OptionalText = std::optional<std::string>;
    using Texts = std::vector<std::string>;

    // See GitCommandTraits.
    using Traits = GitCommandTraits;
    using Paths = Traits::Paths;
    using Output = Traits::Output;
    using Pace = Traits::Pace;

    // A remote run nobody watches (automatic fetch, the tag lookup at open):
    // no prompt program, no terminal, SSH in batch mode, so a missing
    // credential fails at once; a fetch recurses into no submodule and starts
    // no maintenance. `sshCommand` is the command to
    // give git in GIT_SSH_COMMAND (see unattendedSshCommand), none to leave
    // git's choice.
    struct Unattended { OptionalText sshCommand; };

    // Each case also has `arguments()` (the complete wire format) and
    // `validate()`, which throws GitError for a value that would reach git as
    // an option; `validate() const {}` says that it hands git none such.

    // Cases with values.
    struct Push {
        OptionalText remote; OptionalText branch; bool setUpstream = false; bool force = false;
        static constexpr Traits traits{"push", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct Fetch {
        OptionalText remote; bool prune = false; std::optional<Unattended> unattended;
        static constexpr Traits traits{"fetch", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct Pull {
        OptionalText remote; OptionalText branch;
        static constexpr Traits traits{"pull", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct AddRemote {
        Text name; Text url;
        static constexpr Traits traits{"addRemote", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct Clone {
        Text url; Text destination;
        static constexpr Traits traits{"clone", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct Merge {
        Text branch; bool noFastForward = false;
        static constexpr Traits traits{"merge", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct Add {
        Text path;
        static constexpr Traits traits{"add", Paths::literal, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct AddPaths {
        Texts paths;
        static constexpr Traits traits{"addPaths", Paths::literal, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    // The staged entry's executable bit, whatever core.fileMode says.
    struct ChmodIndex {
        Text path; bool executable = false;
        static constexpr Traits traits{"chmodIndex", Paths::literal, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct Reset {
        Text path;
        static constexpr Traits traits{"reset", Paths::literal, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct ResetPaths {
        Texts paths;
        static constexpr Traits traits{"resetPaths", Paths::literal, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct Log {
        std::int64_t limit = 0; Texts additionalRefs;
        static constexpr Traits traits{"log", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct ShowCommit {
        Text hash;
        static constexpr Traits traits{"showCommit", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct Commit {
        Text message; OptionalText author;
        static constexpr Traits traits{"commit", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    // With a start point the new branch starts there instead of at HEAD.
    struct Checkout {
        Text branch; bool create = false; OptionalText startPoint;
        static constexpr Traits traits{"checkout", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct CheckoutForce {
        Text branch; Text startPoint;
        static constexpr Traits traits{"checkoutForce", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct DeleteBranch {
        Text name; bool force = false;
        static constexpr Traits traits{"deleteBranch", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    // With `expectedCommit`, only while the remote branch is still there.
    struct DeleteRemoteBranch {
        Text remote; Text branch; OptionalText expectedCommit;
        static constexpr Traits traits{"deleteRemoteBranch", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct Restore {
        Text path;
        static constexpr Traits traits{"restore", Paths::literal, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct Clean {
        bool force = false; bool directories = false;
        static constexpr Traits traits{"clean", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct StashPush {
        OptionalText message;
        static constexpr Traits traits{"stashPush", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct StashPushFile {
        Text path; OptionalText message;
        static constexpr Traits traits{"stashPushFile", Paths::literal, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct StashPushFiles {
        Texts paths; OptionalText message;
        static constexpr Traits traits{"stashPushFiles", Paths::literal, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    // Pop and drop take the position git's stash reflog gives the entry now;
    // the others name the stash's commit, which no push or drop can shift.
    // `restoreIndex`: what was staged comes back staged (`--index`).
    struct StashPop {
        std::int64_t index = 0; bool restoreIndex = false;
        static constexpr Traits traits{"stashPop", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct StashApply {
        Text stash; bool restoreIndex = false;
        static constexpr Traits traits{"stashApply", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct StashDrop {
        std::int64_t index = 0;
        static constexpr Traits traits{"stashDrop", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct StashRestoreFile {
        Text stash; Text path;
        static constexpr Traits traits{"stashRestoreFile", Paths::literal, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct StashRestoreFiles {
        Text stash; Texts paths;
        static constexpr Traits traits{"stashRestoreFiles", Paths::literal, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct ResetToCommit {
        ResetMode mode = ResetMode::mixed; Text target;
        static constexpr Traits traits{"resetToCommit", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct CherryPick {
        Text commitHash;
        static constexpr Traits traits{"cherryPick", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct Revert {
        Text commitHash; bool noCommit = false;
        static constexpr Traits traits{"revert", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct Rebase {
        OptionalText branch; Text onto;
        static constexpr Traits traits{"rebase", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct Diff {
        Text path; bool staged = false; bool untracked = false; bool deleted = false;
        // The other path of a rename or copy, compared with `path`.
        OptionalText previousPath = std::nullopt;
        static constexpr Traits traits{"diff", Paths::literal, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct Numstat {
        OptionalText commitId;
        static constexpr Traits traits{"numstat", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct ShowCommitFiles {
        Text commitId;
        static constexpr Traits traits{"showCommitFiles", Paths::none, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct DiffCommits {
        Text from; Text to; Text path;
        // The other path of a rename or copy, compared with `path`.
        OptionalText previousPath = std::nullopt;
        static constexpr Traits traits{"diffCommits", Paths::literal, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct DiffFromEmpty {
        // The empty tree's id in the repository's object format (EmptyTree).
        Text emptyTree; Text to; Text path;
        static constexpr Traits traits{"diffFromEmpty", Paths::literal, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct ShowFile {
        Text commitId; Text path;
        static constexpr Traits traits{"showFile", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct StashShow {
        Text ref;
        static constexpr Traits traits{"stashShow", Paths::none, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct ApplyPatch {
        Text patch; bool cached = false; bool strict = false;
        static constexpr Traits traits{"applyPatch", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct Status {
        bool porcelain = false;
        static constexpr Traits traits{"status", Paths::none, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct CreateTag {
        Text name; Text ref; OptionalText message;
        static constexpr Traits traits{"createTag", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct DeleteTag {
        Text name;
        static constexpr Traits traits{"deleteTag", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct DeleteRemoteTag {
        Text remote; Text name;
        static constexpr Traits traits{"deleteRemoteTag", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct PushTag {
        Text remote; Text name; bool force = false;
        static constexpr Traits traits{"pushTag", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct MoveTag {
        Text name; Text ref; OptionalText message;
        static constexpr Traits traits{"moveTag", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct TagInfo {
        Text name;
        static constexpr Traits traits{"tagInfo", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct CredentialApprove {
        Text host; Text username; Text password;
        static constexpr Traits traits{"credentialApprove", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    // Names the account so that only its entry is forgotten, never the user's
    // other credentials for the host.
    struct CredentialErase {
        Text host; Text username;
        static constexpr Traits traits{"credentialErase", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct LsRemoteTags {
        Text remote; std::optional<Unattended> unattended;
        static constexpr Traits traits{"lsRemoteTags", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    // Every setting git reads here, included files among them, each with the
    // scope of the file it came from: "scope NUL key LF value NUL".
    struct ConfigListing {
        static constexpr Traits traits{"configListing", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    // Where git keeps `path` of the git directory (hooks follow core.hooksPath).
    struct GitPath {
        Text path;
        static constexpr Traits traits{"gitPath", Paths::none, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    // One value of git's configuration as git resolves it (all files, includes).
    struct ConfigValue {
        Text key;
        static constexpr Traits traits{"configValue", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct RevParse {
        Text rev;
        static constexpr Traits traits{"revParse", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };

    struct RevParseAbbrevUpstream {
        OptionalText branch;
        static constexpr Traits traits{"revParseAbbrevUpstream", Paths::none, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    // One file's change as a raw record (modes, ids, status): a commit's
    // against its first parent, the index's against HEAD (`staged`) or the
    // working tree's against the index.
    struct RawDiff {
        OptionalText commitId; bool staged = false; Text path;
        // The other path of a rename or copy, compared with `path`.
        OptionalText previousPath = std::nullopt;
        static constexpr Traits traits{"rawDiff", Paths::literal, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    // The id of the empty tree, in the repository's object format.
    struct EmptyTree {
        static constexpr Traits traits{"emptyTree", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    // The full name of the current branch's upstream ref ("refs/remotes/origin/main").
    struct UpstreamRefName {
        static constexpr Traits traits{"upstreamRefName", Paths::none, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct ShowToplevel {
        static constexpr Traits traits{"showToplevel", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    // What a folder is to git: "true"/"false" (bare), "true"/"false" (inside
    // the git folder), the git folder, then the work tree's top when there is one.
    struct LocateWorkTree {
        static constexpr Traits traits{"locateWorkTree", Paths::none, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct RevListLeftRightCount {
        Text local; Text upstream;
        static constexpr Traits traits{"revListLeftRightCount", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct MergeBase {
        Text first; Text second;
        static constexpr Traits traits{"mergeBase", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct FileHistory {
        Text range; Text path; std::int64_t limit = 0;
        static constexpr Traits traits{"fileHistory", Paths::literal, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    // The commits of `base`..`tip` (no merges, oldest first), each with its
    // patch, for comparing two runs of commits (RangeDiff). Each starts with
    // a line "\x01<id>\0<short id>\0<author>\0<subject>\0<message>\0";
    // its patch lines start with "<", ">" and "#" (removed, added, context)
    // or are git's headers, so none is taken for the next commit. No text
    // conversion or external diff runs.
    struct PatchSeries {
        Text base; Text tip;
        static constexpr Traits traits{"patchSeries", Paths::none, Output::text, Pace::inBatches};
        Texts arguments() const;
        void validate() const;
    };
    // Untracked files of a stash live in its third parent.
    struct StashRestoreUntrackedFiles {
        Text stash; Texts paths;
        static constexpr Traits traits{"stashRestoreUntrackedFiles", Paths::literal, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    // One stage (0 to 3) of a path in the index, as the blob's raw bytes.
    struct ShowIndexStage {
        std::int64_t stage = 0; Text path; bool forWorkingTree = false;
        static constexpr Traits traits{"showIndexStage", Paths::none, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    // A path's blob in a commit, as raw bytes.
    struct ShowBlob {
        Text commitId; Text path;
        static constexpr Traits traits{"showBlob", Paths::none, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };

    // Cases without values.
    struct AddAll {
        static constexpr Traits traits{"addAll", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct ResetAll {
        static constexpr Traits traits{"resetAll", Paths::literal, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct RestoreAll {
        static constexpr Traits traits{"restoreAll", Paths::literal, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct ResetHardHEAD {
        static constexpr Traits traits{"resetHardHEAD", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct CherryPickSkip {
        static constexpr Traits traits{"cherryPickSkip", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct CherryPickContinue {
        static constexpr Traits traits{"cherryPickContinue", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct MergeContinue {
        static constexpr Traits traits{"mergeContinue", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct RevertContinue {
        static constexpr Traits traits{"revertContinue", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct RebaseContinue {
        static constexpr Traits traits{"rebaseContinue", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct RebaseSkip {
        static constexpr Traits traits{"rebaseSkip", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct RevertSkip {
        static constexpr Traits traits{"revertSkip", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct MergeAbort {
        static constexpr Traits traits{"mergeAbort", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct CherryPickAbort {
        static constexpr Traits traits{"cherryPickAbort", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct RevertAbort {
        static constexpr Traits traits{"revertAbort", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct RebaseAbort {
        static constexpr Traits traits{"rebaseAbort", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    // With a path: the entries of that one path only (a literal pathspec).
    struct LsFilesStaged {
        OptionalText path;
        static constexpr Traits traits{"lsFilesStaged", Paths::literal, Output::bytes, Pace::inBatches};
        Texts arguments() const;
        void validate() const {}
    };
    struct LsFilesUntracked {
        static constexpr Traits traits{"lsFilesUntracked", Paths::none, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    // The paths whose staged content differs from HEAD's.
    struct StagedNames {
        static constexpr Traits traits{"stagedNames", Paths::none, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    // The index's record of the conflicts that were resolved by staging.
    struct LsFilesResolveUndo {
        static constexpr Traits traits{"lsFilesResolveUndo", Paths::none, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct ShowRef {
        static constexpr Traits traits{"showRef", Paths::none, Output::bytes, Pace::inBatches};
        Texts arguments() const;
        void validate() const {}
    };
    struct SymbolicRef {
        static constexpr Traits traits{"symbolicRef", Paths::none, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct StashList {
        static constexpr Traits traits{"stashList", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct BranchSyncState {
        static constexpr Traits traits{"branchSyncState", Paths::none, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct ResetKeep {
        Text target;
        static constexpr Traits traits{"resetKeep", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    struct RestoreTag {
        Text name; Text objectId;
        static constexpr Traits traits{"restoreTag", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    // A branch made again at a commit, without checking it out.
    struct RestoreBranch {
        Text name; Text commit;
        static constexpr Traits traits{"restoreBranch", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    // The renames git finds between HEAD and the index (staged) or the index
    // and the working tree, without the rest of a status.
    struct Renames {
        bool staged = false;
        static constexpr Traits traits{"renames", Paths::none, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };

    // Prints the path when its index entry was added with intent (`add -N`).
    struct IntentToAddCheck {
        Text path;
        static constexpr Traits traits{"intentToAddCheck", Paths::literal, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    // Takes the path out of the index; the working file stays.
    struct RemoveCached {
        Text path;
        static constexpr Traits traits{"removeCached", Paths::literal, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    struct AddIntentToAdd {
        Text path;
        static constexpr Traits traits{"addIntentToAdd", Paths::literal, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    // The object ids of working files as they are on disk (no filters), in
    // the order given; with `write` the blobs are kept in the object store.
    struct HashObjects {
        Texts paths; bool write = false;
        static constexpr Traits traits{"hashObjects", Paths::literal, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    // A blob's raw bytes.
    struct CatBlob {
        Text objectId;
        static constexpr Traits traits{"catBlob", Paths::none, Output::bytes, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    // Puts an index entry back as it was: mode (octal), object, path.
    struct UpdateIndexEntry {
        Text mode; Text objectId; Text path;
        static constexpr Traits traits{"updateIndexEntry", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };
    // The commit and symbolic name ("refs/heads/x", or "HEAD" when detached)
    // of the HEAD of the repository checked out at `path`.
    struct NestedHead {
        Text path;
        static constexpr Traits traits{"nestedHead", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const {}
    };
    // Checks out `target` in the repository at `path`.
    struct NestedCheckout {
        Text path; Text target; bool detach = false;
        static constexpr Traits traits{"nestedCheckout", Paths::none, Output::text, Pace::asWritten};
        Texts arguments() const;
        void validate() const;
    };

    using Value = std::variant<
        Push, Fetch, Pull, AddRemote, Clone, Merge, Add, AddPaths, Reset, ResetPaths, Log, ShowCommit, Commit,
        Checkout, CheckoutForce, DeleteBranch, DeleteRemoteBranch, Restore, Clean, StashPush, StashPushFile,
        StashPushFiles, StashPop, StashApply, StashDrop, StashRestoreFile, StashRestoreFiles, ResetToCommit,
        CherryPick, Revert, Rebase, Diff, Numstat, ShowCommitFiles, DiffCommits, DiffFromEmpty,
        ShowFile, StashShow, ApplyPatch, Status, CreateTag, DeleteTag, DeleteRemoteTag, PushTag, MoveTag, TagInfo,
        CredentialApprove, CredentialErase, LsRemoteTags, RevParse, RevParseAbbrevUpstream, UpstreamRefName,
        RevListLeftRightCount, MergeBase, FileHistory, PatchSeries,
        AddAll, ResetAll, RestoreAll, ResetHardHEAD, CherryPickSkip, CherryPickContinue, MergeContinue,
        RevertContinue, RebaseContinue, RebaseSkip, RevertSkip, MergeAbort, CherryPickAbort, RevertAbort,
        RebaseAbort, LsFilesStaged, LsFilesUntracked, ShowRef, SymbolicRef, StashList, BranchSyncState,
        StashRestoreUntrackedFiles, ShowIndexStage, ResetKeep, RestoreTag, Renames, ShowBlob, ConfigValue,
        RestoreBranch, RawDiff, EmptyTree, ShowToplevel, LocateWorkTree, ChmodIndex, LsFilesResolveUndo, IntentToAddCheck,
        RemoveCached, AddIntentToAdd, HashObjects, CatBlob, UpdateIndexEntry, NestedHead, NestedCheckout, StagedNames,
        ConfigListing, GitPath>;

    static constexpr std::size_t caseCount = std::variant_size_v<Value>;

    // The log format: hash, parents, tree, author, committer, subject, body,
    // each ended by a NUL under "-z" (see CommitRecordReader).
    static const std::string commitFormatArgument;

    template <typename Case, typename = std::enable_if_t<!std::is_same_v<std::decay_t<Case>, GitCommand>>>
    GitCommand(Case value) : value_(std::move(value)) {}

    const Value& value() const { return value_; }
    template <typename Case> bool is() const { return std::holds_alternative<Case>(value_); }
    template <typename Case> const Case* as() const { return std::get_if<Case>(&value_); }

    // The arguments after the executable name, one element per argument.
    std::vector<std::string> arguments() const;

    // The bytes for git's standard input; present for applyPatch and the two
    // credential cases only.
    std::optional<std::string> stdinData() const;

    // Variables laid over the inherited environment for this run.
    std::map<std::string, std::string> environment() const;

    // The ssh command for an unattended run: the user's own (the GIT_SSH_COMMAND
    // variable, else core.sshCommand, else the GIT_SSH program) with
    // "-o BatchMode=yes" added when it is OpenSSH's ssh; plain ssh in batch
    // mode when there is none; none when the user's program is another one
    // (a wrapper that takes no ssh options), which then runs unchanged.
    static OptionalText unattendedSshCommand(const OptionalText& environmentCommand,
                                             const OptionalText& configuredCommand, const OptionalText& gitSsh);

    // Throws GitError when a value would reach git as an option (a ref, branch,
    // tag, remote or revision starting with "-"), or when credential values
    // carry a line break or NUL that would forge extra credential lines.
    void validate() const;

    // True when standard output is file content, names or diffs to be kept
    // byte for byte rather than text (which the runner makes valid UTF-8).
    bool outputIsBytes() const;

    // True for listings that are used whole, never shown as they arrive: the
    // runner may take their output in batches rather than at every write.
    bool outputIsTakenInBatches() const;

    // True for the cases that talk to a remote (fetch, pull, push, clone,
    // the remote tag listing): the runner bounds how long they may stall.
    bool reachesRemote() const;
    // Runs in a repository nested in the work tree (`-C` its folder): git
    // must find that one there, never be told the outer one's git folder.
    bool runsInNestedRepository() const;

    // The case's name, for logs.
    const char* caseName() const;

private:
    const Traits& traits() const;

    Value value_;
};

// What every case of GitCommand must state; a case that leaves one out
// stops the build here.
template <typename Case>
concept GitCommandCase = requires(const Case& command) {
    { Case::traits } -> std::same_as<const GitCommand::Traits&>;
    { command.arguments() } -> std::same_as<GitCommand::Texts>;
    { command.validate() } -> std::same_as<void>;
};

template <typename> inline constexpr bool everyCaseStatesItsFacts = false;
template <typename... Cases>
inline constexpr bool everyCaseStatesItsFacts<std::variant<Cases...>> = (GitCommandCase<Cases> && ...);
static_assert(everyCaseStatesItsFacts<GitCommand::Value>,
              "every GitCommand case states its traits, arguments() and validate()");

}  // namespace kelvane
