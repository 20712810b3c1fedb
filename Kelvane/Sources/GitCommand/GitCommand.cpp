#include "GitCommand/GitCommand.h"

#include "Extensions/StringExtensions.h"
#include "GitCommand/GitError.h"

#include <initializer_list>
#include <type_traits>

namespace kelvane {

const std::string GitCommand::commitFormatArgument =
    "--format=%H%x00%P%x00%T%x00%an%x00%ae%x00%at%x00%cn%x00%ce%x00%ct%x00%s%x00%b";
const std::string GitCommand::emptyTreeHash = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";

namespace {

template <class... Fs> struct Overloaded : Fs... { using Fs::operator()...; };
template <class... Fs> Overloaded(Fs...) -> Overloaded<Fs...>;

using Args = std::vector<std::string>;

// Merge-like commands leave the common ancestor in conflicted files.
Args diff3(std::initializer_list<std::string> rest) {
    Args args{"-c", "merge.conflictStyle=diff3"};
    args.insert(args.end(), rest);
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

// The commands that hand git paths after "--".
bool takesPaths(const GitCommand& command) {
    using C = GitCommand;
    return command.is<C::Add>() || command.is<C::AddPaths>() || command.is<C::Reset>() ||
           command.is<C::ResetPaths>() || command.is<C::ResetAll>() || command.is<C::Restore>() ||
           command.is<C::RestoreAll>() || command.is<C::StashPushFile>() || command.is<C::StashPushFiles>() ||
           command.is<C::StashRestoreFile>() || command.is<C::StashRestoreFiles>() ||
           command.is<C::StashRestoreUntrackedFiles>() || command.is<C::Diff>() ||
           command.is<C::DiffCommits>() || command.is<C::DiffFromEmpty>() || command.is<C::FileHistory>() ||
           command.is<C::LsFilesStaged>() || command.is<C::ChmodIndex>() || command.is<C::IntentToAddCheck>() ||
           command.is<C::RemoveCached>() || command.is<C::AddIntentToAdd>() || command.is<C::HashObjects>();
}

const GitCommand::Unattended* unattendedSettings(const GitCommand& command) {
    if (const auto* fetch = command.as<GitCommand::Fetch>()) return fetch->unattended ? &*fetch->unattended : nullptr;
    if (const auto* lookup = command.as<GitCommand::LsRemoteTags>()) {
        return lookup->unattended ? &*lookup->unattended : nullptr;
    }
    return nullptr;
}

}  // namespace

std::vector<std::string> GitCommand::arguments() const {
    return std::visit(Overloaded{
        [](const Push& c) {
            Args a{"push"};
            if (c.force) a.emplace_back("--force");
            if (c.setUpstream) a.emplace_back("--set-upstream");
            append(a, c.remote);
            append(a, c.branch);
            return a;
        },
        [](const Fetch& c) {
            Args a{"fetch", "--force"};
            if (c.prune) a.emplace_back("--prune");
            a.emplace_back("--tags");
            append(a, c.remote);
            return a;
        },
        [](const Pull& c) {
            Args a = diff3({"pull"});
            append(a, c.remote);
            append(a, c.branch);
            return a;
        },
        [](const AddRemote& c) { return Args{"remote", "add", c.name, c.url}; },
        // "--" keeps a URL such as --upload-pack=... from being read as an option.
        [](const Clone& c) { return Args{"clone", "--progress", "--", c.url, c.destination}; },
        [](const Merge& c) {
            Args a = diff3({"merge", c.branch});
            if (c.noFastForward) a.emplace_back("--no-ff");
            a.emplace_back("-m");
            a.push_back("Merge branch '" + c.branch + "'");
            return a;
        },
        [](const Add& c) { return Args{"add", "--", c.path}; },
        [](const AddPaths& c) {
            Args a{"add"};
            appendPaths(a, c.paths);
            return a;
        },
        [](const Reset& c) { return Args{"reset", "HEAD", "--", c.path}; },
        [](const ResetPaths& c) {
            Args a{"reset", "HEAD"};
            appendPaths(a, c.paths);
            return a;
        },
        // The stash ref is left to the caller, who names the entries it
        // lists: through refs/stash, a stash made since would bring its
        // index and untracked-files commits into the history unrecognised.
        [](const Log& c) {
            Args a{"log", "--exclude=refs/stash", "--all", "--date-order", "-n", std::to_string(c.limit),
                   commitFormatArgument};
            a.insert(a.end(), c.additionalRefs.begin(), c.additionalRefs.end());
            return a;
        },
        // "--" after a revision: a branch named like a folder ("docs") is no path.
        [](const ShowCommit& c) { return Args{"show", "-s", commitFormatArgument, c.hash, "--"}; },
        [](const Commit& c) {
            Args a{"commit", "-m", c.message};
            if (c.author) {
                a.emplace_back("--author");
                a.push_back(*c.author);
            }
            return a;
        },
        // The closing "--" makes git take the name as a branch only: a file of
        // that name would otherwise be restored while the run reports success.
        [](const Checkout& c) {
            Args a{"checkout"};
            if (c.create) a.emplace_back("-b");
            a.push_back(c.branch);
            if (c.startPoint) a.push_back(*c.startPoint);
            a.emplace_back("--");
            return a;
        },
        [](const CheckoutForce& c) { return Args{"checkout", "-B", c.branch, c.startPoint}; },
        [](const DeleteBranch& c) { return Args{"branch", c.force ? "-D" : "-d", c.name}; },
        // Only while the remote still holds what the user saw of it (without
        // an expected commit: what was last fetched): a push made since by
        // someone else is not deleted unseen.
        [](const DeleteRemoteBranch& c) {
            const std::string lease = c.expectedCommit
                                          ? "--force-with-lease=refs/heads/" + c.branch + ":" + *c.expectedCommit
                                          : std::string("--force-with-lease");
            return Args{"push", lease, c.remote, "--delete", c.branch};
        },
        [](const Restore& c) { return Args{"restore", "--", c.path}; },
        [](const Clean& c) {
            Args a{"clean"};
            if (c.force) a.emplace_back("-f");
            if (c.directories) a.emplace_back("-d");
            return a;
        },
        [](const StashPush& c) {
            Args a{"stash", "push", "--include-untracked"};
            if (c.message) a.insert(a.end(), {"-m", *c.message});
            return a;
        },
        [](const StashPushFile& c) {
            Args a{"stash", "push", "--include-untracked"};
            if (c.message) a.insert(a.end(), {"-m", *c.message});
            a.insert(a.end(), {"--", c.path});
            return a;
        },
        [](const StashPushFiles& c) {
            Args a{"stash", "push", "--include-untracked"};
            if (c.message) a.insert(a.end(), {"-m", *c.message});
            appendPaths(a, c.paths);
            return a;
        },
        [](const StashPop& c) {
            return c.restoreIndex ? diff3({"stash", "pop", "--index", stashId(c.index)})
                                  : diff3({"stash", "pop", stashId(c.index)});
        },
        [](const StashApply& c) {
            return c.restoreIndex ? diff3({"stash", "apply", "--index", c.stash}) : diff3({"stash", "apply", c.stash});
        },
        [](const StashDrop& c) { return Args{"stash", "drop", stashId(c.index)}; },
        [](const StashRestoreFile& c) {
            return Args{"restore", "--source=" + c.stash, "--worktree", "--", c.path};
        },
        [](const StashRestoreFiles& c) {
            Args a{"restore", "--source=" + c.stash, "--worktree"};
            appendPaths(a, c.paths);
            return a;
        },
        [](const ResetToCommit& c) { return Args{"reset", rawValue(c.mode), c.target, "--"}; },
        [](const ResetKeep& c) { return Args{"reset", "--keep", c.target, "--"}; },
        // The empty old value makes git refuse when the tag exists again.
        [](const RestoreTag& c) { return Args{"update-ref", "refs/tags/" + c.name, c.objectId, ""}; },
        [](const RestoreBranch& c) { return Args{"branch", "--no-track", c.name, c.commit}; },
        [](const Renames& c) {
            Args a{"diff"};
            if (c.staged) a.emplace_back("--cached");
            a.insert(a.end(), {"-z", "--name-status", "--find-renames", "--diff-filter=R"});
            return a;
        },
        [](const CherryPick& c) { return diff3({"cherry-pick", c.commitHash}); },
        [](const Revert& c) {
            Args a = diff3({"revert"});
            if (c.noCommit) a.emplace_back("--no-commit");
            a.push_back(c.commitHash);
            return a;
        },
        [](const Rebase& c) {
            Args a = diff3({"rebase", c.onto});
            append(a, c.branch);
            return a;
        },
        // Every form puts "--" before the path, so a file named like an option
        // stays a path. Diffs are read as patches: the user's diff tool and
        // text conversions would print something else.
        [](const Diff& c) {
            if (c.deleted) return Args{"diff", "--no-ext-diff", "--no-textconv", "HEAD", "--", c.path};
            Args a{"diff", "--no-ext-diff", "--no-textconv"};
            if (c.staged) a.emplace_back("--cached");
            if (c.untracked) a.emplace_back("--no-index");
            a.emplace_back("--");
            if (c.untracked) a.emplace_back("/dev/null");
            // Outside the index a bare "-" is standard input, even after "--".
            a.push_back(c.untracked && c.path == "-" ? "./-" : c.path);
            return a;
        },
        // A commit against its first parent, a root commit against the empty
        // tree ("<c>^" names nothing there), renames found as `git diff` does.
        [](const Numstat& c) {
            if (!c.commitId) return Args{"diff", "--numstat", "HEAD"};
            return Args{"diff-tree", "-r",           "--numstat",
                        "-M",        "--no-commit-id", "--root",
                        "--diff-merges=first-parent", *c.commitId};
        },
        // A merge is listed against its first parent only, as its line counts
        // and its file diffs are read: "-m" would add every other parent's side.
        [](const ShowCommitFiles& c) {
            return Args{"show", "-z", "-M", "--diff-merges=first-parent", "--name-status", "--pretty=", c.commitId};
        },
        [](const DiffCommits& c) { return Args{"diff", "--no-ext-diff", "--no-textconv", c.from, c.to, "--", c.path}; },
        [](const DiffFromEmpty& c) {
            return Args{"diff", "--no-ext-diff", "--no-textconv", emptyTreeHash, c.to, "--", c.path};
        },
        // Not "show": where "<rev>:<path>" names nothing, show reads the
        // argument as a pattern if it looks like one ("*.txt") and prints
        // nothing with success, so a missing side would read as empty.
        [](const ShowFile& c) { return Args{"cat-file", "blob", c.commitId + ":" + c.path}; },
        // "-z": names exactly as stored, where the line form would C-quote any
        // name with a byte outside ASCII.
        [](const StashShow& c) {
            return Args{"stash", "show", "--include-untracked", "--name-status", "--find-renames", "-z", c.ref};
        },
        [](const ApplyPatch& c) {
            Args a{"apply"};
            if (c.cached) a.emplace_back("--cached");
            if (!c.strict) a.emplace_back("--ignore-whitespace");
            a.insert(a.end(), {"--unidiff-zero", "--whitespace=nowarn", "-"});
            return a;
        },
        [](const Status& c) {
            Args a{"status"};
            if (c.porcelain) a.emplace_back("--porcelain=v1");
            a.insert(a.end(), {"-z", "-uall", "--find-renames", "--ignore-submodules=dirty"});
            return a;
        },
        [](const CreateTag& c) {
            if (c.message) return Args{"tag", "-a", c.name, c.ref, "-m", *c.message};
            return Args{"tag", c.name, c.ref};
        },
        [](const DeleteTag& c) { return Args{"tag", "-d", c.name}; },
        [](const DeleteRemoteTag& c) { return Args{"push", c.remote, "--delete", c.name}; },
        [](const PushTag& c) {
            Args a{"push"};
            if (c.force) a.emplace_back("--force");
            a.push_back(c.remote);
            a.push_back("refs/tags/" + c.name);
            return a;
        },
        [](const MoveTag& c) {
            if (c.message) return Args{"tag", "-f", "-a", c.name, c.ref, "-m", *c.message};
            return Args{"tag", "-f", c.name, c.ref};
        },
        [](const TagInfo& c) {
            return Args{"for-each-ref", "refs/tags/" + c.name, "--format=%(objecttype)%00%(contents)"};
        },
        [](const CredentialApprove&) { return Args{"credential", "approve"}; },
        // git has no "erase" verb; "reject" forgets the matching entry.
        [](const CredentialErase&) { return Args{"credential", "reject"}; },
        [](const LsRemoteTags& c) { return Args{"ls-remote", "--tags", c.remote}; },
        [](const ConfigValue& c) { return Args{"config", "--get", c.key}; },
        [](const RevParse& c) { return Args{"rev-parse", "--verify", c.rev}; },
        [](const ShowCommitDate& c) { return Args{"show", "-s", "--format=%at", c.ref, "--"}; },
        [](const RevParseAbbrevUpstream& c) {
            return Args{"rev-parse", "--abbrev-ref", c.branch ? *c.branch + "@{upstream}" : "@{upstream}"};
        },
        [](const ShowToplevel&) { return Args{"rev-parse", "--show-toplevel"}; },
        [](const ChmodIndex& c) { return Args{"update-index", c.executable ? "--chmod=+x" : "--chmod=-x", "--", c.path}; },
        [](const IntentToAddCheck& c) {
            return Args{"diff", "-z", "--name-only", "--diff-filter=A", "--", c.path};
        },
        [](const RemoveCached& c) { return Args{"rm", "--cached", "-q", "--", c.path}; },
        [](const AddIntentToAdd& c) { return Args{"add", "--intent-to-add", "--", c.path}; },
        [](const HashObjects& c) {
            // Kept as they are, not deflated: a discard's undo data waits
            // for a moment, and deflating a large file made it cost many times
            // what git's own restore takes. A later gc packs it.
            Args a;
            if (c.write) a = {"-c", "core.looseCompression=0"};
            a.emplace_back("hash-object");
            if (c.write) a.emplace_back("-w");
            a.insert(a.end(), {"--no-filters", "--"});
            a.insert(a.end(), c.paths.begin(), c.paths.end());
            return a;
        },
        [](const CatBlob& c) { return Args{"cat-file", "blob", c.objectId}; },
        [](const UpdateIndexEntry& c) {
            return Args{"update-index", "--add", "--cacheinfo", c.mode, c.objectId, c.path};
        },
        [](const NestedHead& c) { return Args{"-C", c.path, "rev-parse", "HEAD", "--symbolic-full-name", "HEAD"}; },
        [](const NestedCheckout& c) {
            Args a{"-C", c.path, "checkout", "-q"};
            if (c.detach) a.emplace_back("--detach");
            a.insert(a.end(), {c.target, "--"});
            return a;
        },
        [](const RevListLeftRightCount& c) {
            return Args{"rev-list", "--left-right", "--count", c.local + "..." + c.upstream};
        },
        [](const MergeBase& c) { return Args{"merge-base", c.first, c.second}; },
        [](const FileHistory& c) {
            return Args{"log", "-n", std::to_string(c.limit), commitFormatArgument + "%x1e", c.range, "--", c.path};
        },
        [](const RangeDiff& c) {
            Args a{"range-diff", "--no-color"};
            if (c.creationFactor) a.push_back("--creation-factor=" + std::to_string(*c.creationFactor));
            if (!c.includePatches) a.emplace_back("--no-patch");
            a.insert(a.end(), {c.base, c.oldTip, c.newTip});
            return a;
        },
        [](const AddAll&) { return Args{"add", "--all"}; },
        [](const ResetAll&) { return Args{"reset", "HEAD", "--", "."}; },
        [](const RestoreAll&) { return Args{"restore", "."}; },
        [](const ResetHardHEAD&) { return Args{"reset", "--hard", "HEAD", "--"}; },
        [](const CherryPickSkip&) { return diff3({"cherry-pick", "--skip"}); },
        [](const CherryPickContinue&) { return diff3({"cherry-pick", "--continue", "--no-edit"}); },
        [](const MergeContinue&) { return Args{"merge", "--continue"}; },
        [](const RevertContinue&) { return diff3({"revert", "--continue"}); },
        [](const RebaseContinue&) { return diff3({"rebase", "--continue"}); },
        [](const RebaseSkip&) { return diff3({"rebase", "--skip"}); },
        [](const RevertSkip&) { return diff3({"revert", "--skip"}); },
        [](const MergeAbort&) { return Args{"merge", "--abort"}; },
        [](const CherryPickAbort&) { return Args{"cherry-pick", "--abort"}; },
        [](const RevertAbort&) { return Args{"revert", "--abort"}; },
        [](const RebaseAbort&) { return Args{"rebase", "--abort"}; },
        [](const LsFilesStaged& c) {
            Args a{"ls-files", "-z", "--stage"};
            if (c.path) a.insert(a.end(), {"--", *c.path});
            return a;
        },
        [](const LsFilesUntracked&) { return Args{"ls-files", "-z", "--others", "--exclude-standard"}; },
        [](const ShowRef&) { return Args{"show-ref", "--dereference"}; },
        [](const SymbolicRef&) { return Args{"symbolic-ref", "HEAD"}; },
        [](const StashList&) { return Args{"stash", "list", "--format=%gd%x00%H%x00%at%x00%gs"}; },
        [](const BranchSyncState&) {
            return Args{"for-each-ref",
                        "--format=%(refname)%00%(upstream:remotename)%00%(upstream)%00%(upstream:track)",
                        "refs/heads"};
        },
        [](const StashRestoreUntrackedFiles& c) {
            Args a{"restore", "--source=" + c.stash + "^3", "--worktree"};
            appendPaths(a, c.paths);
            return a;
        },
        // cat-file applies no textconv and no filters: the blob as stored.
        [](const ShowIndexStage& c) {
            const std::string object = ":" + std::to_string(c.stage) + ":" + c.path;
            return c.forWorkingTree ? Args{"cat-file", "--filters", object} : Args{"cat-file", "blob", object};
        },
        [](const ShowBlob& c) { return Args{"cat-file", "blob", c.commitId + ":" + c.path}; },
    }, value_);
}

// Names and file contents stay as git wrote them: a name that is not UTF-8
// must reach git again with the same bytes, and a patch is built from the
// lines of a diff. Whoever shows them repairs them for display.
bool GitCommand::outputIsBytes() const {
    return is<ShowIndexStage>() || is<ShowBlob>() || is<Status>() || is<LsFilesStaged>() || is<LsFilesUntracked>() ||
           is<ShowCommitFiles>() || is<StashShow>() || is<Renames>() || is<Diff>() || is<DiffCommits>() ||
           is<DiffFromEmpty>() || is<CatBlob>() || is<IntentToAddCheck>();
}

bool GitCommand::outputIsTakenInBatches() const { return is<LsFilesStaged>() || is<ShowRef>(); }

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
    if (takesPaths(*this)) environment["GIT_LITERAL_PATHSPECS"] = "1";
    std::size_t index = 0;
    for (const auto& [key, value] : outputSettings) {
        environment["GIT_CONFIG_KEY_" + std::to_string(index)] = key;
        environment["GIT_CONFIG_VALUE_" + std::to_string(index)] = value;
        ++index;
    }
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
    std::visit(Overloaded{
        [](const Push& c) { refuseOptionLike(c.remote); refuseOptionLike(c.branch); },
        [](const Fetch& c) { refuseOptionLike(c.remote); },
        [](const Pull& c) { refuseOptionLike(c.remote); refuseOptionLike(c.branch); },
        [](const AddRemote& c) { refuseOptionLike({&c.name, &c.url}); },
        [](const Merge& c) { refuseOptionLike({&c.branch}); },
        [](const Log& c) {
            for (const auto& ref : c.additionalRefs) refuseOptionLike({&ref});
        },
        [](const ShowCommit& c) { refuseOptionLike({&c.hash}); },
        [](const Checkout& c) { refuseOptionLike({&c.branch}); refuseOptionLike(c.startPoint); },
        [](const CheckoutForce& c) { refuseOptionLike({&c.branch, &c.startPoint}); },
        [](const DeleteBranch& c) { refuseOptionLike({&c.name}); },
        [](const DeleteRemoteBranch& c) { refuseOptionLike({&c.remote, &c.branch}); refuseOptionLike(c.expectedCommit); },
        [](const ResetToCommit& c) { refuseOptionLike({&c.target}); },
        [](const ResetKeep& c) { refuseOptionLike({&c.target}); },
        [](const CatBlob& c) { refuseOptionLike({&c.objectId}); },
        [](const UpdateIndexEntry& c) { refuseOptionLike({&c.mode, &c.objectId}); },
        [](const NestedCheckout& c) { refuseOptionLike({&c.target}); },
        [](const RestoreTag& c) { refuseOptionLike({&c.name, &c.objectId}); },
        [](const RestoreBranch& c) { refuseOptionLike({&c.name, &c.commit}); },
        [](const CherryPick& c) { refuseOptionLike({&c.commitHash}); },
        [](const Revert& c) { refuseOptionLike({&c.commitHash}); },
        [](const Rebase& c) { refuseOptionLike({&c.onto}); refuseOptionLike(c.branch); },
        [](const Numstat& c) { refuseOptionLike(c.commitId); },
        [](const ShowCommitFiles& c) { refuseOptionLike({&c.commitId}); },
        [](const DiffCommits& c) { refuseOptionLike({&c.from, &c.to}); },
        [](const DiffFromEmpty& c) { refuseOptionLike({&c.to}); },
        [](const ShowFile& c) { refuseOptionLike({&c.commitId}); },
        [](const StashShow& c) { refuseOptionLike({&c.ref}); },
        [](const StashApply& c) { refuseOptionLike({&c.stash}); },
        [](const StashRestoreFile& c) { refuseOptionLike({&c.stash}); },
        [](const StashRestoreFiles& c) { refuseOptionLike({&c.stash}); },
        [](const StashRestoreUntrackedFiles& c) { refuseOptionLike({&c.stash}); },
        [](const CreateTag& c) { refuseOptionLike({&c.name, &c.ref}); },
        [](const DeleteTag& c) { refuseOptionLike({&c.name}); },
        [](const DeleteRemoteTag& c) { refuseOptionLike({&c.remote, &c.name}); },
        [](const PushTag& c) { refuseOptionLike({&c.remote, &c.name}); },
        [](const MoveTag& c) { refuseOptionLike({&c.name, &c.ref}); },
        [](const TagInfo& c) { refuseOptionLike({&c.name}); },
        [](const CredentialApprove& c) {
            if (hasLineBreakOrNul(c.host) || hasLineBreakOrNul(c.username) || hasLineBreakOrNul(c.password) ||
                c.host.empty()) {
                throw GitError::credentialStoreFailed(c.host);
            }
        },
        [](const CredentialErase& c) {
            // Without a user name git would forget every account stored for the host.
            if (hasLineBreakOrNul(c.host) || hasLineBreakOrNul(c.username) || c.host.empty() || c.username.empty()) {
                throw GitError::credentialEraseFailed(c.host);
            }
        },
        [](const LsRemoteTags& c) { refuseOptionLike({&c.remote}); },
        [](const ConfigValue& c) { refuseOptionLike({&c.key}); },
        [](const RevParse& c) { refuseOptionLike({&c.rev}); },
        [](const ShowCommitDate& c) { refuseOptionLike({&c.ref}); },
        [](const RevParseAbbrevUpstream& c) { refuseOptionLike(c.branch); },
        [](const RevListLeftRightCount& c) { refuseOptionLike({&c.local, &c.upstream}); },
        [](const MergeBase& c) { refuseOptionLike({&c.first, &c.second}); },
        [](const FileHistory& c) { refuseOptionLike({&c.range}); },
        [](const RangeDiff& c) { refuseOptionLike({&c.base, &c.oldTip, &c.newTip}); },
        [](const ShowBlob& c) { refuseOptionLike({&c.commitId}); },
        [](const auto&) {},
    }, value_);
}

const char* GitCommand::caseName() const {
    static constexpr const char* names[] = {
        "push", "fetch", "pull", "addRemote", "clone", "merge", "add", "addPaths", "reset", "resetPaths", "log",
        "showCommit", "commit", "checkout", "checkoutForce", "deleteBranch", "deleteRemoteBranch", "restore",
        "clean", "stashPush", "stashPushFile", "stashPushFiles", "stashPop", "stashApply", "stashDrop",
        "stashRestoreFile", "stashRestoreFiles", "resetToCommit", "cherryPick", "revert", "rebase", "diff",
        "numstat", "showCommitFiles", "diffCommits", "diffFromEmpty", "showFile", "stashShow",
        "applyPatch", "status", "createTag", "deleteTag", "deleteRemoteTag", "pushTag", "moveTag", "tagInfo",
        "credentialApprove", "credentialErase", "lsRemoteTags", "revParse", "showCommitDate",
        "revParseAbbrevUpstream", "revListLeftRightCount", "mergeBase", "fileHistory", "rangeDiff",
        "addAll", "resetAll", "restoreAll", "resetHardHEAD", "cherryPickSkip", "cherryPickContinue",
        "mergeContinue", "revertContinue", "rebaseContinue", "rebaseSkip", "revertSkip", "mergeAbort",
        "cherryPickAbort", "revertAbort", "rebaseAbort", "lsFilesStaged", "lsFilesUntracked", "showRef",
        "symbolicRef", "stashList", "branchSyncState", "stashRestoreUntrackedFiles", "showIndexStage", "resetKeep",
        "restoreTag", "renames", "showBlob", "configValue", "restoreBranch", "showToplevel", "chmodIndex",
        "intentToAddCheck", "removeCached", "addIntentToAdd", "hashObjects", "catBlob", "updateIndexEntry",
        "nestedHead", "nestedCheckout"};
    static_assert(std::size(names) == caseCount && caseCount == 95);
    return names[value_.index()];
}

}  // namespace kelvane
