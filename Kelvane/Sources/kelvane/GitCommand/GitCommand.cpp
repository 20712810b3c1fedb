#include <kelvane/GitCommand/GitCommand.h>

#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/GitCommand/GitError.h>

#include <initializer_list>
#include <type_traits>

namespace kelvane {

const std::string GitCommand::commitFormatArgument =
    "--format=%H%x00%P%x00%T%x00%an%x00%ae%x00%at%x00%cn%x00%ce%x00%ct%x00%s%x00%b";

namespace {

using Args = std::vector<std::string>;

// Merge-like commands leave the common ancestor in conflicted files.
Args diff3(std::initializer_list<std::string> rest) {
    Args args{"-c", "merge.conflictStyle=diff3"};
    args.insert(args.end(), rest);
    return args;
}

// git re-encodes messages it prints into the repository's
// i18n.logOutputEncoding (by default its commit encoding); ours are
// read as UTF-8.
constexpr const char messagesInUTF8[] = "--encoding=UTF-8";

// A message we hand git is UTF-8, whatever encoding the repository declares
// for its commits: under its header (i18n.commitEncoding) the same bytes
// would read as another text for good.
Args typedMessage(Args command) {
    Args args{"-c", "i18n.commitEncoding=UTF-8"};
    args.insert(args.end(), std::make_move_iterator(command.begin()), std::make_move_iterator(command.end()));
    return args;
}

void append(Args& args, const std::optional<std::string>& value) {
    if (value) args.push_back(*value);
}

void appendPaths(Args& args, const std::vector<std::string>& paths) {
    args.emplace_back("--");
    args.insert(args.end(), paths.begin(), paths.end());
}

std::string credentialLines(std::initializer_list<std::pair<const char*, const std::string*>> fields) {
    std::string out = "protocol=https\n";
    for (const auto& [key, value] : fields) {
        out += key;
        out += '=';
        out += *value;
        out += '\n';
    }
    return out;
}

// Both paths of a rename or copy, paired by git: limited to the new path
// alone, the file would read as added whole. Copies are looked for among
// unchanged files too, where the source of a copy usually is; only the pair
// is shown, not the source's own changes. Where git does not pair them it
// shows nothing.
void appendPairedPaths(Args& args, const std::string& previousPath, const std::string& path) {
    args.insert(args.end(), {"-C", "--find-copies-harder", "--diff-filter=RC", "--", previousPath, path});
}

void refuseOptionLike(std::initializer_list<const std::string*> names) {
    for (const std::string* name : names) {
        if (name && looksLikeOption(*name)) throw GitError::invalidName(*name);
    }
}

void refuseOptionLike(const std::optional<std::string>& name) {
    if (name) refuseOptionLike({&*name});
}

bool hasLineBreakOrNul(const std::string& value) {
    return value.find_first_of(std::string("\n\r\0", 3)) != std::string::npos;
}

const GitCommand::Unattended* unattendedSettings(const GitCommand& command) {
    if (const auto* fetch = command.as<GitCommand::Fetch>()) return fetch->unattended ? &*fetch->unattended : nullptr;
    if (const auto* lookup = command.as<GitCommand::LsRemoteTags>()) {
        return lookup->unattended ? &*lookup->unattended : nullptr;
    }
    return nullptr;
}

}  // namespace

GitCommand::Texts GitCommand::Push::arguments() const {
    Args a{"push"};
    if (force) a.emplace_back("--force");
    if (setUpstream) a.emplace_back("--set-upstream");
    append(a, remote);
    append(a, branch);
    return a;
}
void GitCommand::Push::validate() const { refuseOptionLike(remote); refuseOptionLike(branch); }

GitCommand::Texts GitCommand::Fetch::arguments() const {
    Args a{"fetch", "--force"};
    if (prune) a.emplace_back("--prune");
    a.emplace_back("--tags");
    // A submodule's fetch reads the index (running core.fsmonitor) and the
    // submodule's own settings; maintenance may run the pre-auto-gc hook.
    if (unattended) a.insert(a.end(), {"--no-recurse-submodules", "--no-auto-maintenance"});
    append(a, remote);
    return a;
}
void GitCommand::Fetch::validate() const { refuseOptionLike(remote); }

GitCommand::Texts GitCommand::Pull::arguments() const {
    Args a = diff3({"pull"});
    append(a, remote);
    append(a, branch);
    return a;
}
void GitCommand::Pull::validate() const { refuseOptionLike(remote); refuseOptionLike(branch); }

GitCommand::Texts GitCommand::AddRemote::arguments() const { return Args{"remote", "add", name, url}; }
void GitCommand::AddRemote::validate() const { refuseOptionLike({&name, &url}); }

// "--" keeps a URL such as --upload-pack=... from being read as an option.
GitCommand::Texts GitCommand::Clone::arguments() const { return Args{"clone", "--progress", "--", url, destination}; }

GitCommand::Texts GitCommand::Merge::arguments() const {
    Args a = typedMessage(diff3({"merge", branch}));
    if (noFastForward) a.emplace_back("--no-ff");
    a.emplace_back("-m");
    a.push_back("Merge branch '" + branch + "'");
    return a;
}
void GitCommand::Merge::validate() const { refuseOptionLike({&branch}); }

GitCommand::Texts GitCommand::Add::arguments() const { return Args{"add", "--", path}; }

GitCommand::Texts GitCommand::AddPaths::arguments() const {
    Args a{"add"};
    appendPaths(a, paths);
    return a;
}

GitCommand::Texts GitCommand::Reset::arguments() const { return Args{"reset", "HEAD", "--", path}; }

GitCommand::Texts GitCommand::ResetPaths::arguments() const {
    Args a{"reset", "HEAD"};
    appendPaths(a, paths);
    return a;
}

// The stash ref is left to the caller, who names the entries it
// lists: through refs/stash, a stash made since would bring its
// index and untracked-files commits into the history unrecognised.
GitCommand::Texts GitCommand::Log::arguments() const {
    Args a{"log", "-z", messagesInUTF8, "--exclude=refs/stash", "--all", "--date-order", "-n", std::to_string(limit),
           commitFormatArgument};
    a.insert(a.end(), additionalRefs.begin(), additionalRefs.end());
    return a;
}
void GitCommand::Log::validate() const { for (const auto& ref : additionalRefs) refuseOptionLike({&ref}); }

// "--" after a revision: a branch named like a folder ("docs") is no path.
// `log`, not `show -s`: show works out the commit's whole diff even when it
// prints none of it, which on a commit of 100,000 files doubles the git work
// the detail pane waits for, and prints an annotated tag's own header before
// the commit it names; log reads the commit alone.
GitCommand::Texts GitCommand::ShowCommit::arguments() const {
    return Args{"log", "-1", "-z", messagesInUTF8, "--no-walk", commitFormatArgument, hash, "--"};
}
void GitCommand::ShowCommit::validate() const { refuseOptionLike({&hash}); }

GitCommand::Texts GitCommand::Commit::arguments() const {
    Args a = typedMessage({"commit", "-m", message});
    if (author) {
        a.emplace_back("--author");
        a.push_back(*author);
    }
    return a;
}

// The closing "--" makes git take the name as a branch only: a file of
// that name would otherwise be restored while the run reports success.
GitCommand::Texts GitCommand::Checkout::arguments() const {
    Args a{"checkout"};
    if (create) a.emplace_back("-b");
    a.push_back(branch);
    if (startPoint) a.push_back(*startPoint);
    a.emplace_back("--");
    return a;
}
void GitCommand::Checkout::validate() const { refuseOptionLike({&branch}); refuseOptionLike(startPoint); }

GitCommand::Texts GitCommand::CheckoutForce::arguments() const { return Args{"checkout", "-B", branch, startPoint}; }
void GitCommand::CheckoutForce::validate() const { refuseOptionLike({&branch, &startPoint}); }

GitCommand::Texts GitCommand::DeleteBranch::arguments() const { return Args{"branch", force ? "-D" : "-d", name}; }
void GitCommand::DeleteBranch::validate() const { refuseOptionLike({&name}); }

// Only while the remote still holds what the user saw of it (without
// an expected commit: what was last fetched): a push made since by
// someone else is not deleted unseen.
GitCommand::Texts GitCommand::DeleteRemoteBranch::arguments() const {
    const std::string lease = expectedCommit
                                  ? "--force-with-lease=refs/heads/" + branch + ":" + *expectedCommit
                                  : std::string("--force-with-lease");
    return Args{"push", lease, remote, "--delete", branch};
}
void GitCommand::DeleteRemoteBranch::validate() const { refuseOptionLike({&remote, &branch}); refuseOptionLike(expectedCommit); }

GitCommand::Texts GitCommand::Restore::arguments() const { return Args{"restore", "--", path}; }

GitCommand::Texts GitCommand::Clean::arguments() const {
    Args a{"clean"};
    if (force) a.emplace_back("-f");
    if (directories) a.emplace_back("-d");
    return a;
}

GitCommand::Texts GitCommand::StashPush::arguments() const {
    Args a = typedMessage({"stash", "push", "--include-untracked"});
    if (message) a.insert(a.end(), {"-m", *message});
    return a;
}

GitCommand::Texts GitCommand::StashPushFile::arguments() const {
    Args a = typedMessage({"stash", "push", "--include-untracked"});
    if (message) a.insert(a.end(), {"-m", *message});
    a.insert(a.end(), {"--", path});
    return a;
}

GitCommand::Texts GitCommand::StashPushFiles::arguments() const {
    Args a = typedMessage({"stash", "push", "--include-untracked"});
    if (message) a.insert(a.end(), {"-m", *message});
    appendPaths(a, paths);
    return a;
}

GitCommand::Texts GitCommand::StashPop::arguments() const {
    return restoreIndex ? diff3({"stash", "pop", "--index", stashId(index)})
                          : diff3({"stash", "pop", stashId(index)});
}

GitCommand::Texts GitCommand::StashApply::arguments() const { return restoreIndex ? diff3({"stash", "apply", "--index", stash}) : diff3({"stash", "apply", stash}); }
void GitCommand::StashApply::validate() const { refuseOptionLike({&stash}); }

GitCommand::Texts GitCommand::StashDrop::arguments() const { return Args{"stash", "drop", stashId(index)}; }

GitCommand::Texts GitCommand::StashRestoreFile::arguments() const { return Args{"restore", "--source=" + stash, "--worktree", "--", path}; }
void GitCommand::StashRestoreFile::validate() const { refuseOptionLike({&stash}); }

GitCommand::Texts GitCommand::StashRestoreFiles::arguments() const {
    Args a{"restore", "--source=" + stash, "--worktree"};
    appendPaths(a, paths);
    return a;
}
void GitCommand::StashRestoreFiles::validate() const { refuseOptionLike({&stash}); }

GitCommand::Texts GitCommand::ResetToCommit::arguments() const { return Args{"reset", rawValue(mode), target, "--"}; }
void GitCommand::ResetToCommit::validate() const { refuseOptionLike({&target}); }

// A merge is read against its first parent everywhere the window shows it, so
// it is picked and reverted against that parent too; git takes the same
// option for a commit of one parent.
GitCommand::Texts GitCommand::CherryPick::arguments() const { return diff3({"cherry-pick", "-m", "1", commitHash}); }
void GitCommand::CherryPick::validate() const { refuseOptionLike({&commitHash}); }

GitCommand::Texts GitCommand::Revert::arguments() const {
    Args a = diff3({"revert", "-m", "1"});
    if (noCommit) a.emplace_back("--no-commit");
    a.push_back(commitHash);
    return a;
}
void GitCommand::Revert::validate() const { refuseOptionLike({&commitHash}); }

GitCommand::Texts GitCommand::Rebase::arguments() const {
    Args a = diff3({"rebase", onto});
    append(a, branch);
    return a;
}
void GitCommand::Rebase::validate() const { refuseOptionLike({&onto}); refuseOptionLike(branch); }

// Every form puts "--" before the path, so a file named like an option
// stays a path. Diffs are read as patches: the user's diff tool and
// text conversions would print something else.
GitCommand::Texts GitCommand::Diff::arguments() const {
    if (deleted) return Args{"diff", "--no-ext-diff", "--no-textconv", "HEAD", "--", path};
    Args a{"diff", "--no-ext-diff", "--no-textconv"};
    if (staged) a.emplace_back("--cached");
    if (untracked) a.emplace_back("--no-index");
    if (previousPath && !untracked) {
        appendPairedPaths(a, *previousPath, path);
        return a;
    }
    a.emplace_back("--");
    if (untracked) a.emplace_back("/dev/null");
    // Outside the index a bare "-" is standard input, even after "--".
    a.push_back(untracked && path == "-" ? "./-" : path);
    return a;
}

// A commit against its first parent, a root commit against the empty
// tree ("<c>^" names nothing there), renames found as `git diff` does.
GitCommand::Texts GitCommand::Numstat::arguments() const {
    if (!commitId) return Args{"diff", "--numstat", "HEAD"};
    return Args{"diff-tree", "-r",           "--numstat",
                "-M",        "--no-commit-id", "--root",
                "--diff-merges=first-parent", *commitId};
}
void GitCommand::Numstat::validate() const { refuseOptionLike(commitId); }

// A merge is listed against its first parent only, as its line counts
// and its file diffs are read: "-m" would add every other parent's side.
GitCommand::Texts GitCommand::ShowCommitFiles::arguments() const { return Args{"show", "-z", "-M", "--diff-merges=first-parent", "--name-status", "--pretty=", commitId}; }
void GitCommand::ShowCommitFiles::validate() const { refuseOptionLike({&commitId}); }

GitCommand::Texts GitCommand::DiffCommits::arguments() const {
    Args a{"diff", "--no-ext-diff", "--no-textconv", from, to};
    if (previousPath) {
        appendPairedPaths(a, *previousPath, path);
        return a;
    }
    a.insert(a.end(), {"--", path});
    return a;
}
void GitCommand::DiffCommits::validate() const { refuseOptionLike({&from, &to}); }

GitCommand::Texts GitCommand::DiffFromEmpty::arguments() const { return Args{"diff", "--no-ext-diff", "--no-textconv", emptyTree, to, "--", path}; }
void GitCommand::DiffFromEmpty::validate() const { refuseOptionLike({&emptyTree, &to}); }

// A root commit against the empty tree, a merge against its first parent,
// as its file diffs are read.
GitCommand::Texts GitCommand::RawDiff::arguments() const {
    Args a = commitId ? Args{"diff-tree", "-r", "-z", "--raw", "--no-commit-id", "--root", "--diff-merges=first-parent",
                             *commitId}
                      : Args{"diff", "-z", "--raw"};
    if (!commitId && staged) a.emplace_back("--cached");
    if (previousPath) {
        appendPairedPaths(a, *previousPath, path);
    } else {
        a.insert(a.end(), {"--", path});
    }
    return a;
}
void GitCommand::RawDiff::validate() const { refuseOptionLike(commitId); }

// Nothing is written: the id is only worked out in the repository's format.
GitCommand::Texts GitCommand::EmptyTree::arguments() const { return Args{"hash-object", "-t", "tree", "--stdin"}; }

// Not "show": where "<rev>:<path>" names nothing, show reads the
// argument as a pattern if it looks like one ("*.txt") and prints
// nothing with success, so a missing side would read as empty.
GitCommand::Texts GitCommand::ShowFile::arguments() const { return Args{"cat-file", "blob", commitId + ":" + path}; }
void GitCommand::ShowFile::validate() const { refuseOptionLike({&commitId}); }

// "-z": names exactly as stored, where the line form would C-quote any
// name with a byte outside ASCII.
GitCommand::Texts GitCommand::StashShow::arguments() const { return Args{"stash", "show", "--include-untracked", "--name-status", "--find-renames", "-z", ref}; }
void GitCommand::StashShow::validate() const { refuseOptionLike({&ref}); }

GitCommand::Texts GitCommand::ApplyPatch::arguments() const {
    Args a{"apply"};
    if (cached) a.emplace_back("--cached");
    if (!strict) a.emplace_back("--ignore-whitespace");
    a.insert(a.end(), {"--unidiff-zero", "--whitespace=nowarn", "-"});
    return a;
}

GitCommand::Texts GitCommand::Status::arguments() const {
    Args a{"status"};
    if (porcelain) a.emplace_back("--porcelain=v1");
    a.insert(a.end(), {"-z", "-uall", "--find-renames", "--ignore-submodules=dirty"});
    return a;
}

GitCommand::Texts GitCommand::CreateTag::arguments() const {
    if (message) return Args{"tag", "-a", name, ref, "-m", *message};
    return Args{"tag", name, ref};
}
void GitCommand::CreateTag::validate() const { refuseOptionLike({&name, &ref}); }

GitCommand::Texts GitCommand::DeleteTag::arguments() const { return Args{"tag", "-d", name}; }
void GitCommand::DeleteTag::validate() const { refuseOptionLike({&name}); }

GitCommand::Texts GitCommand::DeleteRemoteTag::arguments() const { return Args{"push", remote, "--delete", name}; }
void GitCommand::DeleteRemoteTag::validate() const { refuseOptionLike({&remote, &name}); }

GitCommand::Texts GitCommand::PushTag::arguments() const {
    Args a{"push"};
    if (force) a.emplace_back("--force");
    a.push_back(remote);
    a.push_back("refs/tags/" + name);
    return a;
}
void GitCommand::PushTag::validate() const { refuseOptionLike({&remote, &name}); }

GitCommand::Texts GitCommand::MoveTag::arguments() const {
    if (message) return Args{"tag", "-f", "-a", name, ref, "-m", *message};
    return Args{"tag", "-f", name, ref};
}
void GitCommand::MoveTag::validate() const { refuseOptionLike({&name, &ref}); }

GitCommand::Texts GitCommand::TagInfo::arguments() const { return Args{"for-each-ref", "refs/tags/" + name, "--format=%(objecttype)%00%(contents)"}; }
void GitCommand::TagInfo::validate() const { refuseOptionLike({&name}); }

GitCommand::Texts GitCommand::CredentialApprove::arguments() const { return Args{"credential", "approve"}; }
void GitCommand::CredentialApprove::validate() const {
    if (hasLineBreakOrNul(host) || hasLineBreakOrNul(username) || hasLineBreakOrNul(password) ||
        host.empty()) {
        throw GitError::credentialStoreFailed(host);
    }
}

// git has no "erase" verb; "reject" forgets the matching entry.
GitCommand::Texts GitCommand::CredentialErase::arguments() const { return Args{"credential", "reject"}; }
void GitCommand::CredentialErase::validate() const {
    // Without a user name git would forget every account stored for the host.
    if (hasLineBreakOrNul(host) || hasLineBreakOrNul(username) || host.empty() || username.empty()) {
        throw GitError::credentialEraseFailed(host);
    }
}

GitCommand::Texts GitCommand::LsRemoteTags::arguments() const { return Args{"ls-remote", "--tags", remote}; }
void GitCommand::LsRemoteTags::validate() const { refuseOptionLike({&remote}); }

GitCommand::Texts GitCommand::RevParse::arguments() const { return Args{"rev-parse", "--verify", rev}; }
void GitCommand::RevParse::validate() const { refuseOptionLike({&rev}); }

GitCommand::Texts GitCommand::RevParseAbbrevUpstream::arguments() const { return Args{"rev-parse", "--abbrev-ref", branch ? *branch + "@{upstream}" : "@{upstream}"}; }
void GitCommand::RevParseAbbrevUpstream::validate() const { refuseOptionLike(branch); }

GitCommand::Texts GitCommand::UpstreamRefName::arguments() const {
    return Args{"rev-parse", "--symbolic-full-name", "@{upstream}"};
}

GitCommand::Texts GitCommand::RevListLeftRightCount::arguments() const { return Args{"rev-list", "--left-right", "--count", local + "..." + upstream}; }
void GitCommand::RevListLeftRightCount::validate() const { refuseOptionLike({&local, &upstream}); }

GitCommand::Texts GitCommand::MergeBase::arguments() const { return Args{"merge-base", first, second}; }
void GitCommand::MergeBase::validate() const { refuseOptionLike({&first, &second}); }

GitCommand::Texts GitCommand::FileHistory::arguments() const {
    return Args{"log", "-z", messagesInUTF8, "-n", std::to_string(limit), commitFormatArgument, range, "--", path};
}
void GitCommand::FileHistory::validate() const { refuseOptionLike({&range}); }

GitCommand::Texts GitCommand::PatchSeries::arguments() const {
    // git's range-diff would show each patch through the repository's text
    // conversion, whatever it is told: the series is read here instead.
    return Args{"log", "--no-color", "--no-merges", "--reverse", "--date-order", "--decorate=no", "--no-notes",
                "--encoding=UTF-8", "-p", "--no-prefix", "--submodule=short", "--no-textconv", "--no-ext-diff",
                "--output-indicator-new=>", "--output-indicator-old=<", "--output-indicator-context=#",
                "--format=%x01%H%x00%h%x00%an <%ae>%x00%s%x00%B%x00", base + ".." + tip, "--"};
}
void GitCommand::PatchSeries::validate() const { refuseOptionLike({&base, &tip}); }

GitCommand::Texts GitCommand::AddAll::arguments() const { return Args{"add", "--all"}; }

GitCommand::Texts GitCommand::ResetAll::arguments() const { return Args{"reset", "HEAD", "--", "."}; }

GitCommand::Texts GitCommand::RestoreAll::arguments() const { return Args{"restore", "."}; }

GitCommand::Texts GitCommand::ResetHardHEAD::arguments() const { return Args{"reset", "--hard", "HEAD", "--"}; }

GitCommand::Texts GitCommand::CherryPickSkip::arguments() const { return diff3({"cherry-pick", "--skip"}); }

GitCommand::Texts GitCommand::CherryPickContinue::arguments() const { return diff3({"cherry-pick", "--continue", "--no-edit"}); }

GitCommand::Texts GitCommand::MergeContinue::arguments() const { return Args{"merge", "--continue"}; }

GitCommand::Texts GitCommand::RevertContinue::arguments() const { return diff3({"revert", "--continue"}); }

GitCommand::Texts GitCommand::RebaseContinue::arguments() const { return diff3({"rebase", "--continue"}); }

GitCommand::Texts GitCommand::RebaseSkip::arguments() const { return diff3({"rebase", "--skip"}); }

GitCommand::Texts GitCommand::RevertSkip::arguments() const { return diff3({"revert", "--skip"}); }

GitCommand::Texts GitCommand::MergeAbort::arguments() const { return Args{"merge", "--abort"}; }

GitCommand::Texts GitCommand::CherryPickAbort::arguments() const { return Args{"cherry-pick", "--abort"}; }

GitCommand::Texts GitCommand::RevertAbort::arguments() const { return Args{"revert", "--abort"}; }

GitCommand::Texts GitCommand::RebaseAbort::arguments() const { return Args{"rebase", "--abort"}; }

GitCommand::Texts GitCommand::LsFilesStaged::arguments() const {
    Args a{"ls-files", "-z", "--stage"};
    if (path) a.insert(a.end(), {"--", *path});
    return a;
}

GitCommand::Texts GitCommand::LsFilesUntracked::arguments() const { return Args{"ls-files", "-z", "--others", "--exclude-standard"}; }
GitCommand::Texts GitCommand::LsFilesResolveUndo::arguments() const { return Args{"ls-files", "-z", "--resolve-undo"}; }
GitCommand::Texts GitCommand::StagedNames::arguments() const {
    return Args{"diff", "--cached", "-z", "--name-only", "--no-renames"};
}

GitCommand::Texts GitCommand::ShowRef::arguments() const { return Args{"show-ref", "--dereference"}; }

GitCommand::Texts GitCommand::SymbolicRef::arguments() const { return Args{"symbolic-ref", "HEAD"}; }

GitCommand::Texts GitCommand::StashList::arguments() const {
    return Args{"stash", "list", messagesInUTF8, "--format=%gd%x00%H%x00%at%x00%gs"};
}

GitCommand::Texts GitCommand::BranchSyncState::arguments() const {
    return Args{"for-each-ref",
                "--format=%(refname)%00%(upstream:remotename)%00%(upstream)%00%(upstream:track)",
                "refs/heads"};
}

GitCommand::Texts GitCommand::StashRestoreUntrackedFiles::arguments() const {
    Args a{"restore", "--source=" + stash + "^3", "--worktree"};
    appendPaths(a, paths);
    return a;
}
void GitCommand::StashRestoreUntrackedFiles::validate() const { refuseOptionLike({&stash}); }

// cat-file applies no textconv and no filters: the blob as stored.
GitCommand::Texts GitCommand::ShowIndexStage::arguments() const {
    const std::string object = ":" + std::to_string(stage) + ":" + path;
    return forWorkingTree ? Args{"cat-file", "--filters", object} : Args{"cat-file", "blob", object};
}

GitCommand::Texts GitCommand::ResetKeep::arguments() const { return Args{"reset", "--keep", target, "--"}; }
void GitCommand::ResetKeep::validate() const { refuseOptionLike({&target}); }

// The empty old value makes git refuse when the tag exists again.
GitCommand::Texts GitCommand::RestoreTag::arguments() const { return Args{"update-ref", "refs/tags/" + name, objectId, ""}; }
void GitCommand::RestoreTag::validate() const { refuseOptionLike({&name, &objectId}); }

GitCommand::Texts GitCommand::Renames::arguments() const {
    Args a{"diff"};
    if (staged) a.emplace_back("--cached");
    a.insert(a.end(), {"-z", "--name-status", "--find-renames", "--diff-filter=R"});
    return a;
}

GitCommand::Texts GitCommand::ShowBlob::arguments() const { return Args{"cat-file", "blob", commitId + ":" + path}; }
void GitCommand::ShowBlob::validate() const { refuseOptionLike({&commitId}); }

GitCommand::Texts GitCommand::ConfigListing::arguments() const {
    return Args{"config", "--list", "--show-scope", "-z"};
}

GitCommand::Texts GitCommand::GitPath::arguments() const { return Args{"rev-parse", "--git-path", path}; }
void GitCommand::GitPath::validate() const { refuseOptionLike({&path}); }

GitCommand::Texts GitCommand::ConfigValue::arguments() const { return Args{"config", "--get", key}; }
void GitCommand::ConfigValue::validate() const { refuseOptionLike({&key}); }

GitCommand::Texts GitCommand::RestoreBranch::arguments() const { return Args{"branch", "--no-track", name, commit}; }
void GitCommand::RestoreBranch::validate() const { refuseOptionLike({&name, &commit}); }

GitCommand::Texts GitCommand::ShowToplevel::arguments() const { return Args{"rev-parse", "--show-toplevel"}; }
GitCommand::Texts GitCommand::LocateWorkTree::arguments() const {
    return Args{"rev-parse", "--is-bare-repository", "--is-inside-git-dir", "--absolute-git-dir", "--show-toplevel"};
}

GitCommand::Texts GitCommand::ChmodIndex::arguments() const { return Args{"update-index", executable ? "--chmod=+x" : "--chmod=-x", "--", path}; }
GitCommand::Texts GitCommand::IntentToAddCheck::arguments() const {
    return Args{"diff", "-z", "--name-only", "--diff-filter=A", "--", path};
}
GitCommand::Texts GitCommand::RemoveCached::arguments() const { return Args{"rm", "--cached", "-q", "--", path}; }
GitCommand::Texts GitCommand::AddIntentToAdd::arguments() const { return Args{"add", "--intent-to-add", "--", path}; }
GitCommand::Texts GitCommand::HashObjects::arguments() const {
    // Kept as they are, not deflated: a discard's undo data waits for a
    // moment, and deflating a large file made it cost many times what git's
    // own restore takes. A later gc packs it.
    Args a;
    if (write) a = {"-c", "core.looseCompression=0"};
    a.emplace_back("hash-object");
    if (write) a.emplace_back("-w");
    a.insert(a.end(), {"--no-filters", "--"});
    a.insert(a.end(), paths.begin(), paths.end());
    return a;
}
GitCommand::Texts GitCommand::CatBlob::arguments() const { return Args{"cat-file", "blob", objectId}; }
void GitCommand::CatBlob::validate() const { refuseOptionLike({&objectId}); }
GitCommand::Texts GitCommand::UpdateIndexEntry::arguments() const {
    return Args{"update-index", "--add", "--cacheinfo", mode, objectId, path};
}
void GitCommand::UpdateIndexEntry::validate() const { refuseOptionLike({&mode, &objectId}); }
GitCommand::Texts GitCommand::NestedHead::arguments() const {
    return Args{"-C", path, "rev-parse", "HEAD", "--symbolic-full-name", "HEAD"};
}
GitCommand::Texts GitCommand::NestedCheckout::arguments() const {
    Args a{"-C", path, "checkout", "-q"};
    if (detach) a.emplace_back("--detach");
    a.insert(a.end(), {target, "--"});
    return a;
}
void GitCommand::NestedCheckout::validate() const { refuseOptionLike({&target}); }

std::vector<std::string> GitCommand::arguments() const {
    return std::visit([](const auto& command) { return command.arguments(); }, value_);
}

const GitCommand::Traits& GitCommand::traits() const {
    return std::visit([](const auto& command) -> const Traits& { return std::decay_t<decltype(command)>::traits; },
                      value_);
}

// Names and file contents stay as git wrote them: a name (of a file or a
// ref) that is not UTF-8 must reach git again with the same bytes, and a
// patch is built from the lines of a diff. Whoever shows them repairs them
// for display.
bool GitCommand::outputIsBytes() const { return traits().output == Output::bytes; }

bool GitCommand::outputIsTakenInBatches() const { return traits().pace == Pace::inBatches; }

bool GitCommand::reachesRemote() const {
    return is<Push>() || is<Fetch>() || is<Pull>() || is<Clone>() || is<DeleteRemoteBranch>() ||
           is<DeleteRemoteTag>() || is<PushTag>() || is<LsRemoteTags>();
}

bool GitCommand::runsInNestedRepository() const { return is<NestedHead>() || is<NestedCheckout>(); }

std::optional<std::string> GitCommand::stdinData() const {
    if (const auto* c = as<ApplyPatch>()) return c->patch;
    if (const auto* c = as<CredentialApprove>()) {
        return credentialLines({{"host", &c->host}, {"username", &c->username}, {"password", &c->password}});
    }
    if (const auto* c = as<CredentialErase>()) {
        return credentialLines({{"host", &c->host}, {"username", &c->username}});
    }
    return std::nullopt;
}

std::map<std::string, std::string> GitCommand::environment() const {
    // English messages for every run, since failures are classified by phrase;
    // never a terminal prompt, which would hang a run nobody can answer; and
    // none of the user's settings that change the output formats we parse
    // (forced colour, signature lines in logs, other diff path prefixes).
    static const std::pair<const char*, const char*> outputSettings[] = {
        {"color.ui", "false"},          {"color.diff", "false"},         {"color.status", "false"},
        {"color.branch", "false"},      {"log.showSignature", "false"},  {"diff.noprefix", "false"},
        {"diff.mnemonicPrefix", "false"},
    };
    // Reads (status, diff) take no optional lock: git would otherwise hold
    // index.lock to save refreshed file stats, and a write of the index beside
    // it would fail on that lock.
    std::map<std::string, std::string> environment{
        {"LC_ALL", "C"}, {"GIT_TERMINAL_PROMPT", "0"}, {"GIT_OPTIONAL_LOCKS", "0"}};
    // A path after "--" is a file's name, never a pattern: otherwise a file
    // named "*.txt" or ":x" would stage, reset or restore what the pattern
    // matches. The variable also reaches the git runs the command makes
    // itself, so no argument carries pathspec magic (it would be read as part
    // of a name). Runs without paths go without it: git's own steps write
    // magic (a whole-tree stash cleans with ":/") and the hooks of a commit
    // or merge keep the user's pattern rules.
    if (traits().paths == Paths::literal) environment["GIT_LITERAL_PATHSPECS"] = "1";
    std::size_t index = 0;
    auto setting = [&](const char* key, const char* value) {
        environment["GIT_CONFIG_KEY_" + std::to_string(index)] = key;
        environment["GIT_CONFIG_VALUE_" + std::to_string(index)] = value;
        ++index;
    };
    for (const auto& [key, value] : outputSettings) setting(key, value);
    environment["GIT_CONFIG_COUNT"] = std::to_string(index);
    if (const Unattended* unattended = unattendedSettings(*this)) {
        // git runs an askpass program even with terminal prompts off, and
        // ssh opens the desktop's one (or the terminal) for a passphrase or
        // a new host key: neither may appear for work nobody started. An
        // empty GIT_ASKPASS also outranks core.askPass.
        environment["GIT_ASKPASS"] = "";
        environment["SSH_ASKPASS"] = "";
        environment["SSH_ASKPASS_REQUIRE"] = "never";
        environment["GCM_INTERACTIVE"] = "never";
        if (unattended->sshCommand) environment["GIT_SSH_COMMAND"] = *unattended->sshCommand;
    }
    return environment;
}

GitCommand::OptionalText GitCommand::unattendedSshCommand(const OptionalText& environmentCommand,
                                                          const OptionalText& configuredCommand,
                                                          const OptionalText& gitSsh) {
    static const std::string batchMode = " -o BatchMode=yes";
    auto isOpenSsh = [](const std::string& program) {
        std::string word = program;
        if (word.size() >= 2 && (word.front() == '\'' || word.front() == '"') && word.back() == word.front()) {
            word = word.substr(1, word.size() - 2);
        }
        const std::size_t slash = word.rfind('/');
        return (slash == std::string::npos ? word : word.substr(slash + 1)) == "ssh";
    };
    auto firstWord = [](const std::string& command) {
        const std::size_t start = command.find_first_not_of(" \t");
        if (start == std::string::npos) return std::string();
        return command.substr(start, command.find_first_of(" \t", start) - start);
    };
    auto nonEmpty = [](const OptionalText& value) { return value && value->find_first_not_of(" \t") != std::string::npos; };
    // git's own order: the variable, then the setting (both run by a shell),
    // then GIT_SSH (a program path without arguments).
    const OptionalText& command = nonEmpty(environmentCommand) ? environmentCommand : configuredCommand;
    if (nonEmpty(command)) {
        if (!isOpenSsh(firstWord(*command))) return std::nullopt;
        return *command + batchMode;
    }
    if (nonEmpty(gitSsh)) {
        if (!isOpenSsh(*gitSsh)) return std::nullopt;
        // A path with a quote in it cannot be handed through a shell word safely.
        if (gitSsh->find('\'') != std::string::npos) return std::nullopt;
        return "'" + *gitSsh + "'" + batchMode;
    }
    return "ssh" + batchMode;
}

void GitCommand::validate() const {
    std::visit([](const auto& command) { command.validate(); }, value_);
}

const char* GitCommand::caseName() const { return traits().caseName; }

}  // namespace kelvane
