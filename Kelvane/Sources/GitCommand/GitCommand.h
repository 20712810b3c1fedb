#pragma once

#include "Models/ResetMode.h"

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

    // A remote run nobody watches (automatic fetch, the tag lookup at open):
    // no prompt program, no terminal, SSH in batch mode, so a missing
    // credential fails at once. `sshCommand` is the command to give git in
    // GIT_SSH_COMMAND (see unattendedSshCommand), none to leave git's choice.
    struct Unattended { OptionalText sshCommand; };

    // Cases with values.
    struct Push { OptionalText remote; OptionalText branch; bool setUpstream = false; bool force = false; };
    struct Fetch { OptionalText remote; bool prune = false; std::optional<Unattended> unattended; };
    struct Pull { OptionalText remote; OptionalText branch; };
    struct AddRemote { Text name; Text url; };
    struct Clone { Text url; Text destination; };
    struct Merge { Text branch; bool noFastForward = false; };
    struct Add { Text path; };
    struct AddPaths { Texts paths; };
    // The staged entry's executable bit, whatever core.fileMode says.
    struct ChmodIndex { Text path; bool executable = false; };
    struct Reset { Text path; };
    struct ResetPaths { Texts paths; };
    struct Log { std::int64_t limit = 0; Texts additionalRefs; };
    struct ShowCommit { Text hash; };
    struct Commit { Text message; OptionalText author; };
    // With a start point the new branch starts there instead of at HEAD.
    struct Checkout { Text branch; bool create = false; OptionalText startPoint; };
    struct CheckoutForce { Text branch; Text startPoint; };
    struct DeleteBranch { Text name; bool force = false; };
    // With `expectedCommit`, only while the remote branch is still there.
    struct DeleteRemoteBranch { Text remote; Text branch; OptionalText expectedCommit; };
    struct Restore { Text path; };
    struct Clean { bool force = false; bool directories = false; };
    struct StashPush { OptionalText message; };
    struct StashPushFile { Text path; OptionalText message; };
    struct StashPushFiles { Texts paths; OptionalText message; };
    // Pop and drop take the position git's stash reflog gives the entry now;
    // the others name the stash's commit, which no push or drop can shift.
    // `restoreIndex`: what was staged comes back staged (`--index`).
    struct StashPop { std::int64_t index = 0; bool restoreIndex = false; };
    struct StashApply { Text stash; bool restoreIndex = false; };
    struct StashDrop { std::int64_t index = 0; };
    struct StashRestoreFile { Text stash; Text path; };
    struct StashRestoreFiles { Text stash; Texts paths; };
    struct ResetToCommit { ResetMode mode = ResetMode::mixed; Text target; };
    struct CherryPick { Text commitHash; };
    struct Revert { Text commitHash; bool noCommit = false; };
    struct Rebase { OptionalText branch; Text onto; };
    struct Diff { Text path; bool staged = false; bool untracked = false; bool deleted = false; };
    struct Numstat { OptionalText commitId; };
    struct ShowCommitFiles { Text commitId; };
    struct DiffCommits { Text from; Text to; Text path; };
    struct DiffFromEmpty { Text to; Text path; };
    struct ShowFile { Text commitId; Text path; };
    struct StashShow { Text ref; };
    struct ApplyPatch { Text patch; bool cached = false; bool strict = false; };
    struct Status { bool porcelain = false; };
    struct CreateTag { Text name; Text ref; OptionalText message; };
    struct DeleteTag { Text name; };
    struct DeleteRemoteTag { Text remote; Text name; };
    struct PushTag { Text remote; Text name; bool force = false; };
    struct MoveTag { Text name; Text ref; OptionalText message; };
    struct TagInfo { Text name; };
    struct CredentialApprove { Text host; Text username; Text password; };
    // Names the account so that only its entry is forgotten, never the user's
    // other credentials for the host.
    struct CredentialErase { Text host; Text username; };
    struct LsRemoteTags { Text remote; std::optional<Unattended> unattended; };
    // One value of git's configuration as git resolves it (all files, includes).
    struct ConfigValue { Text key; };
    struct RevParse { Text rev; };
    struct ShowCommitDate { Text ref; };
    struct RevParseAbbrevUpstream { OptionalText branch; };
    struct ShowToplevel {};
    struct RevListLeftRightCount { Text local; Text upstream; };
    struct MergeBase { Text first; Text second; };
    struct FileHistory { Text range; Text path; std::int64_t limit = 0; };
    struct RangeDiff { Text base; Text oldTip; Text newTip; std::optional<std::int64_t> creationFactor; bool includePatches = false; };
    // Untracked files of a stash live in its third parent.
    struct StashRestoreUntrackedFiles { Text stash; Texts paths; };
    // One stage (0 to 3) of a path in the index, as the blob's raw bytes.
    struct ShowIndexStage { std::int64_t stage = 0; Text path; bool forWorkingTree = false; };
    // A path's blob in a commit, as raw bytes.
    struct ShowBlob { Text commitId; Text path; };

    // Cases without values.
    struct AddAll {};
    struct ResetAll {};
    struct RestoreAll {};
    struct ResetHardHEAD {};
    struct CherryPickSkip {};
    struct CherryPickContinue {};
    struct MergeContinue {};
    struct RevertContinue {};
    struct RebaseContinue {};
    struct RebaseSkip {};
    struct RevertSkip {};
    struct MergeAbort {};
    struct CherryPickAbort {};
    struct RevertAbort {};
    struct RebaseAbort {};
    // With a path: the entries of that one path only (a literal pathspec).
    struct LsFilesStaged { OptionalText path; };
    struct LsFilesUntracked {};
    struct ShowRef {};
    struct SymbolicRef {};
    struct StashList {};
    struct BranchSyncState {};
    struct ResetKeep { Text target; };
    struct RestoreTag { Text name; Text objectId; };
    // A branch made again at a commit, without checking it out.
    struct RestoreBranch { Text name; Text commit; };
    // The renames git finds between HEAD and the index (staged) or the index
    // and the working tree, without the rest of a status.
    struct Renames { bool staged = false; };
    // Prints the path when its index entry was added with intent (`add -N`).
    struct IntentToAddCheck { Text path; };
    // Takes the path out of the index; the working file stays.
    struct RemoveCached { Text path; };
    struct AddIntentToAdd { Text path; };
    // The object ids of working files as they are on disk (no filters), in
    // the order given; with `write` the blobs are kept in the object store.
    struct HashObjects { Texts paths; bool write = false; };
    // A blob's raw bytes.
    struct CatBlob { Text objectId; };
    // Puts an index entry back as it was: mode (octal), object, path.
    struct UpdateIndexEntry { Text mode; Text objectId; Text path; };
    // The commit and symbolic name ("refs/heads/x", or "HEAD" when detached)
    // of the HEAD of the repository checked out at `path`.
    struct NestedHead { Text path; };
    // Checks out `target` in the repository at `path`.
    struct NestedCheckout { Text path; Text target; bool detach = false; };

    using Value = std::variant<
        Push, Fetch, Pull, AddRemote, Clone, Merge, Add, AddPaths, Reset, ResetPaths, Log, ShowCommit, Commit,
        Checkout, CheckoutForce, DeleteBranch, DeleteRemoteBranch, Restore, Clean, StashPush, StashPushFile,
        StashPushFiles, StashPop, StashApply, StashDrop, StashRestoreFile, StashRestoreFiles, ResetToCommit,
        CherryPick, Revert, Rebase, Diff, Numstat, ShowCommitFiles, DiffCommits, DiffFromEmpty,
        ShowFile, StashShow, ApplyPatch, Status, CreateTag, DeleteTag, DeleteRemoteTag, PushTag, MoveTag, TagInfo,
        CredentialApprove, CredentialErase, LsRemoteTags, RevParse, ShowCommitDate, RevParseAbbrevUpstream,
        RevListLeftRightCount, MergeBase, FileHistory, RangeDiff,
        AddAll, ResetAll, RestoreAll, ResetHardHEAD, CherryPickSkip, CherryPickContinue, MergeContinue,
        RevertContinue, RebaseContinue, RebaseSkip, RevertSkip, MergeAbort, CherryPickAbort, RevertAbort,
        RebaseAbort, LsFilesStaged, LsFilesUntracked, ShowRef, SymbolicRef, StashList, BranchSyncState,
        StashRestoreUntrackedFiles, ShowIndexStage, ResetKeep, RestoreTag, Renames, ShowBlob, ConfigValue,
        RestoreBranch, ShowToplevel, ChmodIndex, IntentToAddCheck, RemoveCached, AddIntentToAdd, HashObjects,
        CatBlob, UpdateIndexEntry, NestedHead, NestedCheckout>;

    static constexpr std::size_t caseCount = std::variant_size_v<Value>;

    // The log format: NUL-separated hash, parents, tree, author, committer, subject, body.
    static const std::string commitFormatArgument;
    static const std::string emptyTreeHash;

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

    // The case's name, for logs.
    const char* caseName() const;

private:
    Value value_;
};

}  // namespace kelvane
