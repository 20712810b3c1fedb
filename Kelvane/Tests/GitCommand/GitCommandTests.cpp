/*
 * Pins down what a GitCommand hands to git: its arguments, environment and standard input, and
 * which values validate refuses. A table pairs commands with the exact arguments expected, and
 * several tests walk the same table to check rules that cut across cases. Other tests walk the
 * alternatives of GitCommand::Value by index, so a new case is met without being listed. Two tests
 * run real git in a GitFixture repository, to see how output bytes are treated and where the
 * commit format puts its fields.
 */
#include <kelvane/GitCommand/GitCommand.h>
#include <kelvane/GitCommand/CommandRunner.h>
#include <kelvane/GitCommand/GitError.h>

#include "Support/GitFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace git_command_tests {

using kelvane::GitCommand;
using kelvane::GitError;
using kelvane::ResetMode;
using Args = std::vector<std::string>;

namespace {

// Eleven fields with ten %x00 between them; the body at the end gets its NUL from the -z of the
// log commands. It is written out here rather than taken from GitCommand::commitFormatArgument, so
// a change to that constant shows up as failing rows.
const std::string kFormat = "--format=%H%x00%P%x00%T%x00%an%x00%ae%x00%at%x00%cn%x00%ce%x00%ct%x00%s%x00%b";

// The label tells rows apart in failure messages. The case's own name could not do that, as Diff
// alone fills several rows.
struct ArgumentCase {
    const char* label;
    GitCommand command;
    // Compared as a whole, so a missing argument, an extra one and a changed order all fail.
    Args expected;
};

// Puts the setting in front because git takes -c as an option of git itself, before the
// subcommand. d3({"pull"}) gives -c, merge.conflictStyle=diff3, pull.
Args d3(Args rest) {
    Args a{"-c", "merge.conflictStyle=diff3"};
    a.insert(a.end(), rest.begin(), rest.end());
    return a;
}

// Messages we write are stored as UTF-8 whatever the repository declares.
Args utf8(Args rest) {
    // Wrapping goes from the outside in: utf8(d3({"merge"})) gives the encoding pair, then the
    // conflict style pair, then merge, which is the order Merge has to produce.
    Args a{"-c", "i18n.commitEncoding=UTF-8"};
    a.insert(a.end(), rest.begin(), rest.end());
    return a;
}

// Built anew on each call, so a caller that keeps a part of a row past the statement must copy it.
// Default-built commands show what disappears when a field is not given: Push{} is just push.
// Optional texts have three states: CreateTag without a message makes a light tag, while a message
// that is given but empty still adds -a and -m.
std::vector<ArgumentCase> argumentCases() {
    // Some orders and spellings matter to git. --exclude=refs/stash has to precede --all, as it
    // acts on the next --all. An untracked file named - becomes ./-, since diff --no-index would
    // read a bare - as standard input. c0ffee^3 is the stash commit's third parent, where git
    // keeps untracked files. A renamed file passes both old and new after "--", because git pairs
    // a rename only among the paths it is shown.
    return {
        {"push bare", GitCommand::Push{}, {"push"}},
        {"push all", GitCommand::Push{"origin", "main", true, true}, {"push", "--force", "--set-upstream", "origin", "main"}},
        {"push branch only", GitCommand::Push{.branch = "dev"}, {"push", "dev"}},
        {"fetch bare", GitCommand::Fetch{}, {"fetch", "--force", "--tags"}},
        {"fetch prune", GitCommand::Fetch{"origin", true}, {"fetch", "--force", "--prune", "--tags", "origin"}},
        {"pull bare", GitCommand::Pull{}, d3({"pull"})},
        {"pull full", GitCommand::Pull{"origin", "main"}, d3({"pull", "origin", "main"})},
        {"addRemote", GitCommand::AddRemote{"origin", "https://h/r.git"}, {"remote", "add", "origin", "https://h/r.git"}},
        {"clone", GitCommand::Clone{"https://h/r.git", "/tmp/d"}, {"clone", "--progress", "--", "https://h/r.git", "/tmp/d"}},
        {"merge", GitCommand::Merge{"feature", false}, utf8(d3({"merge", "feature", "-m", "Merge branch 'feature'"}))},
        {"merge no-ff", GitCommand::Merge{"f", true}, utf8(d3({"merge", "f", "--no-ff", "-m", "Merge branch 'f'"}))},
        {"add", GitCommand::Add{"-n"}, {"add", "--", "-n"}},
        {"addPaths", GitCommand::AddPaths{{"b", "a"}}, {"add", "--", "b", "a"}},
        {"addPaths empty", GitCommand::AddPaths{}, {"add", "--"}},
        {"chmodIndex +x", GitCommand::ChmodIndex{"-x", true}, {"update-index", "--chmod=+x", "--", "-x"}},
        {"chmodIndex -x", GitCommand::ChmodIndex{"a"}, {"update-index", "--chmod=-x", "--", "a"}},
        {"reset", GitCommand::Reset{"a b"}, {"reset", "HEAD", "--", "a b"}},
        {"resetPaths empty", GitCommand::ResetPaths{}, {"reset", "HEAD", "--"}},
        {"log", GitCommand::Log{100, {"HEAD", "refs/stash"}}, {"log", "-z", "--encoding=UTF-8", "--exclude=refs/stash", "--all", "--date-order", "-n", "100", kFormat, "HEAD", "refs/stash"}},
        {"showCommit", GitCommand::ShowCommit{"abc"}, {"log", "-1", "-z", "--encoding=UTF-8", "--no-walk", kFormat, "abc", "--"}},
        {"commit", GitCommand::Commit{"msg"}, utf8({"commit", "-m", "msg"})},
        {"commit empty author", GitCommand::Commit{"", ""}, utf8({"commit", "-m", "", "--author", ""})},
        {"checkout", GitCommand::Checkout{"dev"}, {"checkout", "dev", "--"}},
        {"checkout create", GitCommand::Checkout{"dev", true}, {"checkout", "-b", "dev", "--"}},
        {"checkout create at", GitCommand::Checkout{"dev", true, "abc1"}, {"checkout", "-b", "dev", "abc1", "--"}},
        {"checkoutForce", GitCommand::CheckoutForce{"dev", "origin/dev"}, {"checkout", "-B", "dev", "origin/dev"}},
        {"deleteBranch", GitCommand::DeleteBranch{"x"}, {"branch", "-d", "x"}},
        {"deleteBranch force", GitCommand::DeleteBranch{"x", true}, {"branch", "-D", "x"}},
        {"deleteRemoteBranch", GitCommand::DeleteRemoteBranch{"origin", "x"}, {"push", "--force-with-lease", "origin", "--delete", "x"}},
        {"deleteRemoteBranch seen at", GitCommand::DeleteRemoteBranch{"origin", "a/x", "abc1"},
         {"push", "--force-with-lease=refs/heads/a/x:abc1", "origin", "--delete", "a/x"}},
        {"restore", GitCommand::Restore{"a"}, {"restore", "--", "a"}},
        {"clean none", GitCommand::Clean{}, {"clean"}},
        {"clean fd", GitCommand::Clean{true, true}, {"clean", "-f", "-d"}},
        {"stashPush", GitCommand::StashPush{}, utf8({"stash", "push", "--include-untracked"})},
        {"stashPush empty msg", GitCommand::StashPush{""}, utf8({"stash", "push", "--include-untracked", "-m", ""})},
        {"stashPushFile", GitCommand::StashPushFile{"a", "m"}, utf8({"stash", "push", "--include-untracked", "-m", "m", "--", "a"})},
        {"stashPushFiles empty", GitCommand::StashPushFiles{}, utf8({"stash", "push", "--include-untracked", "--"})},
        {"stashPop 0", GitCommand::StashPop{0}, d3({"stash", "pop", "stash@{0}"})},
        {"stashPop index", GitCommand::StashPop{0, true}, d3({"stash", "pop", "--index", "stash@{0}"})},
        {"stashApply", GitCommand::StashApply{"c0ffee"}, d3({"stash", "apply", "c0ffee"})},
        {"stashApply index", GitCommand::StashApply{"c0ffee", true}, d3({"stash", "apply", "--index", "c0ffee"})},
        {"stashDrop", GitCommand::StashDrop{3}, {"stash", "drop", "stash@{3}"}},
        {"stashRestoreFile", GitCommand::StashRestoreFile{"c0ffee", "a"}, {"restore", "--source=c0ffee", "--worktree", "--", "a"}},
        {"stashRestoreFiles empty", GitCommand::StashRestoreFiles{"c0ffee", {}}, {"restore", "--source=c0ffee", "--worktree", "--"}},
        {"stashRestoreUntrackedFiles", GitCommand::StashRestoreUntrackedFiles{"c0ffee", {"u", "-v"}}, {"restore", "--source=c0ffee^3", "--worktree", "--", "u", "-v"}},
        {"reset soft", GitCommand::ResetToCommit{ResetMode::soft, "HEAD~1"}, {"reset", "--soft", "HEAD~1", "--"}},
        {"reset mixed", GitCommand::ResetToCommit{ResetMode::mixed, "x"}, {"reset", "--mixed", "x", "--"}},
        {"reset hard", GitCommand::ResetToCommit{ResetMode::hard, "x"}, {"reset", "--hard", "x", "--"}},
        {"cherryPick", GitCommand::CherryPick{"abc"}, d3({"cherry-pick", "-m", "1", "abc"})},
        {"revert", GitCommand::Revert{"abc"}, d3({"revert", "-m", "1", "abc"})},
        {"revert no-commit", GitCommand::Revert{"abc", true}, d3({"revert", "-m", "1", "--no-commit", "abc"})},
        {"rebase", GitCommand::Rebase{std::nullopt, "main"}, d3({"rebase", "main"})},
        {"rebase branch", GitCommand::Rebase{"topic", "main"}, d3({"rebase", "main", "topic"})},
        {"diff", GitCommand::Diff{"a"}, {"diff", "--no-ext-diff", "--no-textconv", "--", "a"}},
        {"diff staged", GitCommand::Diff{"a", true}, {"diff", "--no-ext-diff", "--no-textconv", "--cached", "--", "a"}},
        {"diff untracked", GitCommand::Diff{"a", false, true}, {"diff", "--no-ext-diff", "--no-textconv", "--no-index", "--", "/dev/null", "a"}},
        {"diff untracked dash", GitCommand::Diff{"-", false, true}, {"diff", "--no-ext-diff", "--no-textconv", "--no-index", "--", "/dev/null", "./-"}},
        {"diff staged+untracked", GitCommand::Diff{"a", true, true}, {"diff", "--no-ext-diff", "--no-textconv", "--cached", "--no-index", "--", "/dev/null", "a"}},
        {"diff deleted wins", GitCommand::Diff{"a", true, true, true}, {"diff", "--no-ext-diff", "--no-textconv", "HEAD", "--", "a"}},
        {"diff staged renamed", GitCommand::Diff{"new", true, false, false, "old"},
         {"diff", "--no-ext-diff", "--no-textconv", "--cached", "-C", "--find-copies-harder", "--diff-filter=RC", "--", "old", "new"}},
        {"numstat", GitCommand::Numstat{}, {"diff", "--numstat", "HEAD"}},
        {"numstat commit",
         GitCommand::Numstat{"abc"},
         {"diff-tree", "-r", "--numstat", "-M", "--no-commit-id", "--root", "--diff-merges=first-parent", "abc"}},
        {"showCommitFiles", GitCommand::ShowCommitFiles{"abc"}, {"show", "-z", "-M", "--diff-merges=first-parent", "--name-status", "--pretty=", "abc"}},
        {"diffCommits", GitCommand::DiffCommits{"a1", "b2", "p"}, {"diff", "--no-ext-diff", "--no-textconv", "a1", "b2", "--", "p"}},
        {"diffCommits renamed", GitCommand::DiffCommits{"a1", "b2", "new", "old"},
         {"diff", "--no-ext-diff", "--no-textconv", "a1", "b2", "-C", "--find-copies-harder", "--diff-filter=RC", "--", "old", "new"}},
        {"diffFromEmpty", GitCommand::DiffFromEmpty{"e0", "b2", "p"}, {"diff", "--no-ext-diff", "--no-textconv", "e0", "b2", "--", "p"}},
        {"emptyTree", GitCommand::EmptyTree{}, {"hash-object", "-t", "tree", "--stdin"}},
        {"rawDiff staged", GitCommand::RawDiff{std::nullopt, true, "a"}, {"diff", "-z", "--raw", "--cached", "--", "a"}},
        {"rawDiff commit renamed", GitCommand::RawDiff{"abc", false, "new", "old"},
         {"diff-tree", "-r", "-z", "--raw", "--no-commit-id", "--root", "--diff-merges=first-parent", "abc", "-C",
          "--find-copies-harder", "--diff-filter=RC", "--", "old", "new"}},
        {"showFile", GitCommand::ShowFile{"abc", "dir/a"}, {"cat-file", "blob", "abc:dir/a"}},
        {"showIndexStage", GitCommand::ShowIndexStage{2, "dir/-a"}, {"cat-file", "blob", ":2:dir/-a"}},
        {"showIndexStage for the working tree", GitCommand::ShowIndexStage{3, "dir/-a", true}, {"cat-file", "--filters", ":3:dir/-a"}},
        {"showBlob", GitCommand::ShowBlob{"abc", "dir/-a b"}, {"cat-file", "blob", "abc:dir/-a b"}},
        {"stashShow", GitCommand::StashShow{"stash@{0}"}, {"stash", "show", "--include-untracked", "--name-status", "--find-renames", "-z", "stash@{0}"}},
        {"applyPatch", GitCommand::ApplyPatch{"p"}, {"apply", "--ignore-whitespace", "--unidiff-zero", "--whitespace=nowarn", "-"}},
        {"applyPatch cached strict", GitCommand::ApplyPatch{"p", true, true}, {"apply", "--cached", "--unidiff-zero", "--whitespace=nowarn", "-"}},
        {"status", GitCommand::Status{}, {"status", "-z", "-uall", "--find-renames", "--ignore-submodules=dirty"}},
        {"status porcelain", GitCommand::Status{true}, {"status", "--porcelain=v1", "-z", "-uall", "--find-renames", "--ignore-submodules=dirty"}},
        {"createTag light", GitCommand::CreateTag{"v1", "HEAD"}, {"tag", "v1", "HEAD"}},
        {"createTag empty msg", GitCommand::CreateTag{"v1", "HEAD", ""}, {"tag", "-a", "v1", "HEAD", "-m", ""}},
        {"deleteTag", GitCommand::DeleteTag{"v1"}, {"tag", "-d", "v1"}},
        {"deleteRemoteTag", GitCommand::DeleteRemoteTag{"origin", "v1"}, {"push", "origin", "--delete", "v1"}},
        {"pushTag", GitCommand::PushTag{"origin", "v1"}, {"push", "origin", "refs/tags/v1"}},
        {"pushTag force", GitCommand::PushTag{"origin", "v1", true}, {"push", "--force", "origin", "refs/tags/v1"}},
        {"moveTag light", GitCommand::MoveTag{"v1", "abc"}, {"tag", "-f", "v1", "abc"}},
        {"moveTag annotated", GitCommand::MoveTag{"v1", "abc", ""}, {"tag", "-f", "-a", "v1", "abc", "-m", ""}},
        {"tagInfo", GitCommand::TagInfo{"v1"}, {"for-each-ref", "refs/tags/v1", "--format=%(objecttype)%00%(contents)"}},
        {"credentialApprove", GitCommand::CredentialApprove{"h", "u", "p"}, {"credential", "approve"}},
        {"credentialErase", GitCommand::CredentialErase{"h", "u"}, {"credential", "reject"}},
        {"lsRemoteTags", GitCommand::LsRemoteTags{"origin"}, {"ls-remote", "--tags", "origin"}},
        {"configListing", GitCommand::ConfigListing{}, {"config", "--list", "--show-scope", "-z"}},
        {"gitPath", GitCommand::GitPath{"hooks/x"}, {"rev-parse", "--git-path", "hooks/x"}},
        {"revParse", GitCommand::RevParse{"HEAD"}, {"rev-parse", "--verify", "HEAD"}},
        {"upstream current", GitCommand::RevParseAbbrevUpstream{}, {"rev-parse", "--abbrev-ref", "@{upstream}"}},
        {"upstream branch", GitCommand::RevParseAbbrevUpstream{"dev"}, {"rev-parse", "--abbrev-ref", "dev@{upstream}"}},
        {"upstream ref", GitCommand::UpstreamRefName{}, {"rev-parse", "--symbolic-full-name", "@{upstream}"}},
        {"work tree top", GitCommand::ShowToplevel{}, {"rev-parse", "--show-toplevel"}},
        {"locate work tree", GitCommand::LocateWorkTree{},
         {"rev-parse", "--is-bare-repository", "--is-inside-git-dir", "--absolute-git-dir", "--show-toplevel"}},
        {"revListLeftRightCount", GitCommand::RevListLeftRightCount{"main", "origin/main"}, {"rev-list", "--left-right", "--count", "main...origin/main"}},
        {"mergeBase", GitCommand::MergeBase{"a", "b"}, {"merge-base", "a", "b"}},
        {"fileHistory", GitCommand::FileHistory{"HEAD", "p", 50}, {"log", "-z", "--encoding=UTF-8", "-n", "50", kFormat, "HEAD", "--", "p"}},
        {"patchSeries", GitCommand::PatchSeries{"b", "t"},
         {"log", "--no-color", "--no-merges", "--reverse", "--date-order", "--decorate=no", "--no-notes",
          "--encoding=UTF-8", "-p", "--no-prefix", "--submodule=short", "--no-textconv", "--no-ext-diff",
          "--output-indicator-new=>", "--output-indicator-old=<", "--output-indicator-context=#",
          "--format=%x01%H%x00%h%x00%an <%ae>%x00%s%x00%B%x00", "b..t", "--"}},
        {"addAll", GitCommand::AddAll{}, {"add", "--all"}},
        {"resetAll", GitCommand::ResetAll{}, {"reset", "HEAD", "--", "."}},
        {"restoreAll", GitCommand::RestoreAll{}, {"restore", "."}},
        {"resetHardHEAD", GitCommand::ResetHardHEAD{}, {"reset", "--hard", "HEAD", "--"}},
        {"cherryPickSkip", GitCommand::CherryPickSkip{}, d3({"cherry-pick", "--skip"})},
        {"cherryPickContinue", GitCommand::CherryPickContinue{}, d3({"cherry-pick", "--continue", "--no-edit"})},
        {"mergeContinue", GitCommand::MergeContinue{}, {"merge", "--continue"}},
        {"revertContinue", GitCommand::RevertContinue{}, d3({"revert", "--continue"})},
        {"rebaseContinue", GitCommand::RebaseContinue{}, d3({"rebase", "--continue"})},
        {"rebaseSkip", GitCommand::RebaseSkip{}, d3({"rebase", "--skip"})},
        {"revertSkip", GitCommand::RevertSkip{}, d3({"revert", "--skip"})},
        {"mergeAbort", GitCommand::MergeAbort{}, {"merge", "--abort"}},
        {"cherryPickAbort", GitCommand::CherryPickAbort{}, {"cherry-pick", "--abort"}},
        {"revertAbort", GitCommand::RevertAbort{}, {"revert", "--abort"}},
        {"rebaseAbort", GitCommand::RebaseAbort{}, {"rebase", "--abort"}},
        {"lsFilesStaged", GitCommand::LsFilesStaged{}, {"ls-files", "-z", "--stage"}},
        {"lsFilesStaged path", GitCommand::LsFilesStaged{":x"}, {"ls-files", "-z", "--stage", "--", ":x"}},
        {"lsFilesUntracked", GitCommand::LsFilesUntracked{}, {"ls-files", "-z", "--others", "--exclude-standard"}},
        {"lsFilesResolveUndo", GitCommand::LsFilesResolveUndo{}, {"ls-files", "-z", "--resolve-undo"}},
        {"stagedNames", GitCommand::StagedNames{}, {"diff", "--cached", "-z", "--name-only", "--no-renames"}},
        {"showRef", GitCommand::ShowRef{}, {"show-ref", "--dereference"}},
        {"symbolicRef", GitCommand::SymbolicRef{}, {"symbolic-ref", "HEAD"}},
        {"stashList", GitCommand::StashList{}, {"stash", "list", "--encoding=UTF-8", "--format=%gd%x00%H%x00%at%x00%gs"}},
        {"branchSyncState", GitCommand::BranchSyncState{}, {"for-each-ref", "--format=%(refname)%00%(upstream:remotename)%00%(upstream)%00%(upstream:track)", "refs/heads"}},
        {"resetKeep", GitCommand::ResetKeep{"abc"}, {"reset", "--keep", "abc", "--"}},
        // Undo data is kept undeflated; a path that reads as an option is a file.
        {"hashObjects kept", GitCommand::HashObjects{{"-f", "a b"}, true},
         {"-c", "core.looseCompression=0", "hash-object", "-w", "--no-filters", "--", "-f", "a b"}},
        {"hashObjects compared", GitCommand::HashObjects{{"a"}, false}, {"hash-object", "--no-filters", "--", "a"}},
        {"updateIndexEntry", GitCommand::UpdateIndexEntry{"100755", "abc", "-x"},
         {"update-index", "--add", "--cacheinfo", "100755", "abc", "-x"}},
        {"nestedCheckout", GitCommand::NestedCheckout{"-sub", "abc", true},
         {"-C", "-sub", "checkout", "-q", "--detach", "abc", "--"}},
        {"intentToAddCheck", GitCommand::IntentToAddCheck{"n"}, {"diff", "-z", "--name-only", "--diff-filter=A", "--", "n"}},
        {"restoreTag", GitCommand::RestoreTag{"v1", "0123"}, {"update-ref", "refs/tags/v1", "0123", ""}},
        {"restoreBranch", GitCommand::RestoreBranch{"x", "0123"}, {"branch", "--no-track", "x", "0123"}},
        {"renames in the working tree", GitCommand::Renames{}, {"diff", "-z", "--name-status", "--find-renames", "--diff-filter=R"}},
        {"staged renames", GitCommand::Renames{true},
         {"diff", "--cached", "-z", "--name-status", "--find-renames", "--diff-filter=R"}},
    };
}

}  // namespace

// No git is started here; the lists are compared as built. A new case gets its exact list checked
// once a row is added for it, and until then the walks over GitCommand::Value below cover just the
// general rules.
TEST(GitCommandTest, ArgumentListsFollowTheirShapes) {
    for (const auto& c : argumentCases()) {
        EXPECT_EQ(c.command.arguments(), c.expected) << c.label;
    }
}

// A case that leaves out one of its facts is no case: GitCommand's
// static_assert stops the build on it.
struct WithoutTraits {
    // arguments and validate are both present, so a rejection can be put down to the lacking
    // traits.
    std::vector<std::string> arguments() const { return {"status"}; }
    void validate() const {}
};
// The mirror image of the struct above: traits and arguments are here and validate is lacking.
struct WithoutValidation {
    static constexpr GitCommand::Traits traits{"x", GitCommand::Paths::none, GitCommand::Output::text,
                                               GitCommand::Pace::asWritten};
    std::vector<std::string> arguments() const { return {"status"}; }
};
// Decided by the compiler, so a concept that stops asking for one of these members breaks the
// build of the tests instead of waiting for a run.
static_assert(!kelvane::GitCommandCase<WithoutTraits>);
static_assert(!kelvane::GitCommandCase<WithoutValidation>);
// The counterweight to the two lines above, which would also hold if the concept rejected
// everything.
static_assert(kelvane::GitCommandCase<GitCommand::Status>);

// A name, a file's content or a diff read from git is handed back to git or
// written to disk as it came, so those keep git's bytes; what is only shown
// (a setting's value, a stash's message) is made valid UTF-8. A repository
// whose file name, content, branch, stash message and setting carry a
// Latin-1 byte tells the two apart.
TEST(GitCommandTest, NamesContentsAndDiffsKeepGitsBytesAndShownTextIsRepaired) {
    kelvane::testing::GitFixture fixture;
    // The byte E9 is a whole letter in Latin-1. In UTF-8 it opens a three-byte sequence, so with a
    // dot, a space or a line end after it the text is invalid.
    const std::string latin1 = "caf\xe9";
    // EF BF BD is U+FFFD, the replacement character, standing here for the one bad byte.
    const std::string replaced = "caf\xef\xbf\xbd";
    const std::string file = latin1 + ".txt";
    fixture.commitFile(file, latin1 + "\n", "first");
    // Each setup step gives a command below something to find: this branch is for ShowRef, and the
    // setting after it is for ConfigValue.
    fixture.gitOK({"branch", latin1});
    fixture.gitOK({"config", "nemora.word", latin1});
    // The edit stays uncommitted so that Status has a changed file to name and Diff has lines to
    // print. On an unchanged tree both would print nothing and the search for the byte would fail.
    fixture.write(file, latin1 + " again\n");
    kelvane::CommandRunner runner(fixture.repo());

    const GitCommand keptAsWritten[] = {
        GitCommand::Status{},
        GitCommand::LsFilesStaged{},
        GitCommand::ShowRef{},
        GitCommand::ShowBlob{"HEAD", file},
        GitCommand::Diff{file},
    };
    for (const GitCommand& command : keptAsWritten) {
        SCOPED_TRACE(command.caseName());
        const kelvane::CommandResult result = runner.run(command);
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        // Both searches are needed: the word must be there with git's own byte, and no repaired
        // copy may stand in its place or beside it.
        EXPECT_NE(result.standardOutput.find(latin1), std::string::npos) << result.standardOutput;
        EXPECT_EQ(result.standardOutput.find(replaced), std::string::npos) << result.standardOutput;
    }

    // Has to come after the loop above: stashing puts the file back to its committed state, which
    // would leave Status and Diff nothing to print. The message gives StashList a text to repair.
    fixture.gitOK({"stash", "push", "-m", latin1 + " wip"});
    const GitCommand shown[] = {
        GitCommand::ConfigValue{"nemora.word"},
        GitCommand::StashList{},
    };
    for (const GitCommand& command : shown) {
        SCOPED_TRACE(command.caseName());
        const kelvane::CommandResult result = runner.run(command);
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        EXPECT_NE(result.standardOutput.find(replaced), std::string::npos) << result.standardOutput;
        // Looks for the bare byte rather than the word, so one left anywhere in the output is
        // noticed. The replacement character's bytes contain no E9 and cannot set this off.
        EXPECT_EQ(result.standardOutput.find('\xe9'), std::string::npos) << result.standardOutput;
    }
}

// Looks at whether the variable is present, not at its value.
// PathsAfterTheSeparatorAreLiteralAndOnlyThere checks that the value is 1.
bool literalPaths(const GitCommand& command) { return command.environment().count("GIT_LITERAL_PATHSPECS") == 1; }

// git reads a path as a pattern unless told otherwise: a case tells it
// exactly when it hands git paths, and those come last. Every case that says
// so must be in the table, so a new one cannot pass unchecked.
TEST(GitCommandTest, PathsAreLiteralExactlyWhenTheArgumentsEndWithThem) {
    // Starts like an option and contains a star, and must still arrive at the end of the list
    // letter for letter.
    const std::string p = "-p*";
    // The space would show any splitting of names, and :(glob) is a prefix that git gives a
    // special meaning unless paths are literal.
    const Args ps{"a b", ":(glob)*"};
    struct Case {
        GitCommand command;
        // In the order in which the arguments must end, so a renamed file lists its old name
        // first.
        Args paths;  // empty: the case takes no paths
    };
    // ResetAll and RestoreAll belong to the rows with paths although their callers name none,
    // because the "." they pass is a path to git. Clone is the opposite: its folder follows "--"
    // but is no path inside a repository.
    const Case cases[] = {
        {GitCommand::Add{p}, {p}},
        {GitCommand::AddPaths{ps}, ps},
        {GitCommand::ChmodIndex{p, true}, {p}},
        {GitCommand::Reset{p}, {p}},
        {GitCommand::ResetPaths{ps}, ps},
        {GitCommand::Restore{p}, {p}},
        {GitCommand::StashPushFile{p, "m"}, {p}},
        {GitCommand::StashPushFiles{ps, "m"}, ps},
        {GitCommand::StashRestoreFile{"c0ffee", p}, {p}},
        {GitCommand::StashRestoreFiles{"c0ffee", ps}, ps},
        {GitCommand::StashRestoreUntrackedFiles{"c0ffee", ps}, ps},
        {GitCommand::Diff{p, true}, {p}},
        {GitCommand::Diff{"new", true, false, false, "old"}, {"old", "new"}},
        {GitCommand::DiffCommits{"a1", "b2", p}, {p}},
        {GitCommand::DiffFromEmpty{"e0", "b2", p}, {p}},
        {GitCommand::RawDiff{std::nullopt, true, p}, {p}},
        {GitCommand::FileHistory{"HEAD", p, 5}, {p}},
        {GitCommand::ResetAll{}, {"."}},
        {GitCommand::RestoreAll{}, {"."}},
        {GitCommand::LsFilesStaged{p}, {p}},
        {GitCommand::IntentToAddCheck{p}, {p}},
        {GitCommand::RemoveCached{p}, {p}},
        {GitCommand::AddIntentToAdd{p}, {p}},
        {GitCommand::HashObjects{ps, true}, ps},
        // After "--" here: an address and a folder, or nothing.
        {GitCommand::Clone{"https://h/r.git", p}, {}},
        {GitCommand::Checkout{"dev"}, {}},
        {GitCommand::ShowCommit{"abc"}, {}},
        {GitCommand::Commit{"m"}, {}},
        {GitCommand::Status{}, {}},
    };
    // Names of the cases whose sample paths were checked, for the walk over all alternatives
    // further down. Rows without paths add nothing to it.
    std::vector<std::string> tabled;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.caseName());
        const Args args = c.command.arguments();
        // Works in both directions: a row with paths must set the variable, and a row without them
        // must not.
        EXPECT_EQ(literalPaths(c.command), !c.paths.empty());
        if (c.paths.empty()) continue;
        tabled.emplace_back(c.command.caseName());
        // An ASSERT because the comparison below walks both lists backwards by the number of
        // paths, and would run past the front of a shorter argument list.
        ASSERT_GE(args.size(), c.paths.size());
        // Compares from the back. For the paths {"old", "new"} the last argument must be "new" and
        // the one before it "old"; what stands earlier is left to the table of argument lists.
        EXPECT_TRUE(std::equal(c.paths.rbegin(), c.paths.rend(), args.rbegin()));
    }
    // Turns each index into the alternative at that place and builds it from {}, so a case has to
    // be constructible without any values. The fold over the comma calls the inner lambda once per
    // index, in order.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                const GitCommand command{std::variant_alternative_t<I, GitCommand::Value>{}};
                // Leaves just the lambda for this alternative; the fold goes on with the next one.
                if (!literalPaths(command)) return;
                // Reached by a case that asks for literal paths even when built without values.
                // What satisfies it is a row above with sample paths, which also proves where the
                // paths stand.
                EXPECT_NE(std::find(tabled.begin(), tabled.end(), command.caseName()), tabled.end())
                    << command.caseName();
            }(),
            ...);
    }(std::make_index_sequence<GitCommand::caseCount>{});
}

// The commands are built without values and neither validated nor run, so arguments() has to cope
// with empty names.
TEST(GitCommandTest, EveryCaseHasANameAndAnArgumentListWithoutTheWordGit) {
    // Walk every alternative of the variant so a new case cannot be forgotten.
    // Each also has a name of its own, so a log tells the cases apart.
    std::size_t seen = 0;
    // A set drops duplicates, so two cases sharing a name would leave it smaller than caseCount in
    // the last check.
    std::set<std::string> names;
    // The lambda returns a number to be added up, so the ASSERT macros, which return nothing,
    // would not compile inside it; the EXPECT macros do.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((seen += [&] {
              GitCommand command{std::variant_alternative_t<I, GitCommand::Value>{}};
              auto args = command.arguments();
              EXPECT_FALSE(args.empty()) << command.caseName();
              // The list starts at the subcommand, as the lists given to gitOK do. With the
              // program's name in front, git would look for a subcommand called git.
              EXPECT_NE(args.front(), "git") << command.caseName();
              EXPECT_NE(std::string(command.caseName()), "");
              names.insert(command.caseName());
              return 1u;
          }()),
         ...);
    }(std::make_index_sequence<GitCommand::caseCount>{});
    EXPECT_EQ(seen, GitCommand::caseCount);
    EXPECT_EQ(names.size(), GitCommand::caseCount);
}

// git reads the format as the commit reader takes it: every field in its
// place, each ended by a NUL.
TEST(GitCommandTest, GitGivesTheCommitFormatsFieldsInTheirPlaces) {
    kelvane::testing::GitFixture fixture;
    const std::string hash = fixture.commitFile("a.txt", "a\n", "The subject\n\nThe body");
    // ^{tree} resolves the commit to its tree. gitOK leaves the newline at the end of the output,
    // which is why the comparison below adds one to the field.
    const std::string tree = fixture.gitOK({"rev-parse", "HEAD^{tree}"});
    // Uses the list ShowCommit really builds, so git itself interprets the format. One commit is
    // named and --no-walk keeps its history out, giving a single record.
    const std::string out = fixture.gitOK(GitCommand{GitCommand::ShowCommit{hash}}.arguments());
    std::vector<std::string> fields;
    // Cuts at each NUL and starts again one byte later. Two NULs in a row give an empty field
    // instead of being skipped, so a commit without parents does not shift the fields after it.
    // Bytes after the last NUL would be dropped.
    for (std::size_t at = 0, end; (end = out.find('\0', at)) != std::string::npos; at = end + 1) {
        fields.push_back(out.substr(at, end - at));
    }
    // Ten NULs come from the format and one from -z at the end of the record. This is an ASSERT
    // because the lines below read up to index 10.
    ASSERT_EQ(fields.size(), 11u) << out;
    EXPECT_EQ(fields[0], hash);
    EXPECT_EQ(fields[1], "");  // no parents
    EXPECT_EQ(fields[2] + "\n", tree);
    EXPECT_EQ(fields[3], "Test User");
    EXPECT_EQ(fields[4], "test@example.com");
    EXPECT_EQ(fields[6], "Test User");
    EXPECT_EQ(fields[7], "test@example.com");
    // %at and %ct, the author's and the committer's time, are seconds since 1970 in plain digits.
    // Their form is checked here, not the moment they name.
    for (const std::size_t time : {5u, 8u}) {
        EXPECT_FALSE(fields[time].empty());
        EXPECT_EQ(fields[time].find_first_not_of("0123456789"), std::string::npos) << fields[time];
    }
    EXPECT_EQ(fields[9], "The subject");
    // git gives the body with a line end after it, so the comparison stops after the eight
    // characters of the text.
    EXPECT_EQ(fields[10].substr(0, 8), "The body");

    // Only the list is built, so no file called p has to exist. Index 5 comes after log, -z,
    // --encoding=UTF-8, -n and the number.
    auto history = GitCommand{GitCommand::FileHistory{"HEAD", "p", 1}}.arguments();
    // The fileHistory row of the table expects kFormat at this same place, so the two checks
    // together tie the text written out in kFormat to the constant.
    EXPECT_EQ(history[5], GitCommand::commitFormatArgument);
}

// stdinData returns an optional, which keeps "no input" apart from "input without any bytes".
TEST(GitCommandTest, StandardInputIsPresentForThreeCasesOnly) {
    // The "-" that ends ApplyPatch's arguments makes git read the patch from standard input. The
    // text has to pass unchanged, with its last line end.
    EXPECT_EQ((GitCommand{GitCommand::ApplyPatch{"diff --git a/x b/x\n"}}.stdinData()), "diff --git a/x b/x\n");
    // An empty patch is still input: the optional must hold a string and not be nullopt.
    EXPECT_EQ((GitCommand{GitCommand::ApplyPatch{""}}.stdinData()), std::optional<std::string>(""));
    // This is the format git credential reads: one key=value to a line, each line ended. The case
    // takes a host, a user and a password, and the protocol line is always https.
    EXPECT_EQ((GitCommand{GitCommand::CredentialApprove{"github.com", "octo", "s3cret"}}.stdinData()),
              "protocol=https\nhost=github.com\nusername=octo\npassword=s3cret\n");
    // An erase carries no password, so no password line may appear, not even one without a value.
    EXPECT_EQ((GitCommand{GitCommand::CredentialErase{"github.com", "octo"}}.stdinData()),
              "protocol=https\nhost=github.com\nusername=octo\n");
    // The remaining rows include emptyTree, whose arguments contain --stdin although the command
    // supplies no data.
    for (const auto& c : argumentCases()) {
        if (c.command.is<GitCommand::ApplyPatch>() || c.command.is<GitCommand::CredentialApprove>() ||
            c.command.is<GitCommand::CredentialErase>()) {
            continue;
        }
        EXPECT_FALSE(c.command.stdinData().has_value()) << c.label;
    }
}

TEST(GitCommandTest, EveryRunIsEnglishAndNeverPrompts) {
    // The first row is a bare push, which takes no paths, so its environment lacks
    // GIT_LITERAL_PATHSPECS and can serve as the common part that the loop below compares with.
    const auto first = argumentCases().front().command.environment();
    EXPECT_EQ(first.at("LC_ALL"), "C");
    EXPECT_EQ(first.at("GIT_TERMINAL_PROMPT"), "0");
    // With 0, a status does not lock the index just to write back refreshed file data, so it does
    // not get in the way of another git working in the same repository.
    EXPECT_EQ(first.at("GIT_OPTIONAL_LOCKS"), "0");
    // git reads extra settings from numbered pairs: a count of 2 means KEY_0, VALUE_0, KEY_1 and
    // VALUE_1. If the count is too high, at() throws in the loop; if it is too low, the settings
    // beyond it are missing from the map.
    const int count = std::stoi(first.at("GIT_CONFIG_COUNT"));
    std::map<std::string, std::string> settings;
    for (int i = 0; i < count; ++i) {
        // Collected by name so that the numbering can change freely. Should a key come twice, the
        // later value stays, as it does when git reads a setting that takes one value.
        settings[first.at("GIT_CONFIG_KEY_" + std::to_string(i))] = first.at("GIT_CONFIG_VALUE_" + std::to_string(i));
    }
    // The user's configuration may turn colour on even for output that goes to a program, and
    // escape codes would then stand within the text.
    EXPECT_EQ(settings.at("color.ui"), "false");
    EXPECT_EQ(settings.at("color.diff"), "false");
    // Signature checks would put lines of their own into the output of log, among the fields that
    // kFormat lays out.
    EXPECT_EQ(settings.at("log.showSignature"), "false");
    for (const auto& c : argumentCases()) {
        auto environment = c.command.environment();
        // This variable may differ from row to row, so it is taken out before comparing; where it
        // is absent, erase does nothing.
        environment.erase("GIT_LITERAL_PATHSPECS");
        // Holds because no row carries a GitCommand::Unattended value, which would bring further
        // variables with it.
        EXPECT_EQ(environment, first) << c.label;
    }
}

// Paths are names, never patterns; runs without paths keep git's own pattern
// rules, which its internal steps and the user's hooks rely on.
TEST(GitCommandTest, PathsAfterTheSeparatorAreLiteralAndOnlyThere) {
    for (const auto& c : argumentCases()) {
        const Args arguments = c.command.arguments();
        const auto separator = std::find(arguments.begin(), arguments.end(), "--");
        // The place after the separator is looked at only once a separator is known to exist. A
        // list that ends in "--", such as checkout dev --, names no paths. Clone has an address
        // and a folder there, and RestoreAll passes its "." without any separator, so both are
        // singled out by type.
        const bool namesPaths = (separator != arguments.end() && separator + 1 != arguments.end() &&
                                 !c.command.is<GitCommand::Clone>()) ||
                                c.command.is<GitCommand::RestoreAll>();
        // Not the opposite of namesPaths. Lists ending in "--", Clone, and LsFilesStaged without a
        // path are neither, and this test makes no claim about them; "addPaths empty" is one such
        // row.
        const bool pathless = separator == arguments.end() && !c.command.is<GitCommand::RestoreAll>() &&
                              !c.command.is<GitCommand::LsFilesStaged>();
        const auto environment = c.command.environment();
        const auto literal = environment.find("GIT_LITERAL_PATHSPECS");
        if (namesPaths) {
            // The end test comes first in the condition, so the value is not read through an end
            // iterator when the variable is missing.
            EXPECT_TRUE(literal != environment.end() && literal->second == "1") << c.label;
        }
        if (pathless) {
            EXPECT_EQ(literal, environment.end()) << c.label;
        }
    }
}

TEST(GitCommandTest, NamesThatLookLikeOptionsAreRefused) {
    // Each entry has a leading dash in a field that git takes as a remote, an address, a branch, a
    // tag or a revision. Later fields count as much as the first: PatchSeries{"a", "--output=x"}
    // is refused although its range would read a..--output=x. AddRemote's address is refused
    // because its list has no "--" in front of it, unlike Clone's.
    const std::vector<GitCommand> hostile{
        GitCommand::Checkout{"-x"},
        GitCommand::Checkout{"--orphan=evil", true},
        GitCommand::DeleteTag{"--delete"},
        GitCommand::CreateTag{"v1", "--contains"},
        GitCommand::Push{"--receive-pack=touch pwned", std::nullopt},
        GitCommand::Fetch{"--upload-pack=touch pwned"},
        GitCommand::Merge{"--no-verify"},
        GitCommand::Rebase{"-i", "main"},
        GitCommand::ResetToCommit{ResetMode::hard, "--merge"},
        GitCommand::Log{10, {"--output=/tmp/x"}},
        GitCommand::RevParse{"--git-dir"},
        GitCommand::ShowFile{"--output=x", "a"},
        GitCommand::LsRemoteTags{"--upload-pack=x"},
        GitCommand::PatchSeries{"a", "--output=x"},
        GitCommand::RevListLeftRightCount{"-n1", "x"},
        GitCommand::DeleteRemoteBranch{"origin", "--force"},
        GitCommand::AddRemote{"origin", "--mirror=fetch"},
        GitCommand::StashApply{"--index"},
        GitCommand::StashRestoreFile{"-p", "a"},
    };
    for (const auto& command : hostile) {
        try {
            command.validate();
            // validate reports by throwing, so this line is reached when the name was let through.
            // ADD_FAILURE records that and goes on, so the remaining entries are still tried.
            ADD_FAILURE() << command.caseName() << " accepted an option-like name";
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), GitError::Case::invalidName) << command.caseName();
            // The kind says that a name was refused; the text shows that the leading dash was the
            // reason.
            EXPECT_NE(std::string(error.what()).find("cannot start with '-'"), std::string::npos);
        }
    }
}

TEST(GitCommandTest, PathsMessagesAndUrlsThatLookLikeOptionsAreAccepted) {
    // These reach git after "--" or as the value of an option, where git never reads them as options.
    const std::vector<GitCommand> fine{
        GitCommand::Add{"--output=x"},
        GitCommand::Diff{"--output=x"},
        GitCommand::Commit{"-m", "-x <a@b>"},
        GitCommand::Clone{"--upload-pack=touch pwned", "dest"},
        GitCommand::StashPush{"-p"},
        GitCommand::ShowFile{"HEAD", "-x"},
    };
    // ShowFile shows that the rule belongs to the field and not to the case: its revision may not
    // start with a dash, but its path may, since git receives HEAD:-x as one argument.
    for (const auto& command : fine) EXPECT_NO_THROW(command.validate()) << command.caseName();
}

// The values become lines of key=value on git's standard input, so a line break within one would
// start a line of its own. A host of "github.com\nhost=evil.com" would reach git as two host
// lines, the second replacing the first.
TEST(GitCommandTest, CredentialValuesWithLineBreaksOrNulAreRefused) {
    struct Case {
        GitCommand command;
        // Storing and erasing report different kinds, so a caller can tell which of the two
        // failed.
        GitError::Case expected;
    };
    // The length in std::string("p\0x", 3) is needed: built from the pointer alone, the string
    // would end at the NUL and be an acceptable p. Empty values are in the list too, for a host
    // when storing and for a user when erasing.
    const std::vector<Case> cases{
        {GitCommand::CredentialApprove{"github.com\nhost=evil.com", "u", "p"}, GitError::Case::credentialStoreFailed},
        {GitCommand::CredentialApprove{"github.com", "u\nx", "p"}, GitError::Case::credentialStoreFailed},
        {GitCommand::CredentialApprove{"github.com", "u", std::string("p\0x", 3)}, GitError::Case::credentialStoreFailed},
        {GitCommand::CredentialApprove{"github.com", "u", "p\r"}, GitError::Case::credentialStoreFailed},
        {GitCommand::CredentialApprove{"", "u", "p"}, GitError::Case::credentialStoreFailed},
        {GitCommand::CredentialErase{"github.com\n", "u"}, GitError::Case::credentialEraseFailed},
        {GitCommand::CredentialErase{"github.com", ""}, GitError::Case::credentialEraseFailed},
    };
    for (const auto& c : cases) {
        try {
            c.command.validate();
            ADD_FAILURE() << "accepted " << c.command.caseName();
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), c.expected);
        }
    }
    // An equals sign and a space are allowed, because git splits a line at its first = and takes
    // the rest as the value.
    EXPECT_NO_THROW((GitCommand{GitCommand::CredentialApprove{"github.com", "u", "p=q w"}}.validate()));
}

// Work nobody started must fail rather than ask: no prompt program of git's
// or ssh's, ssh in batch mode, and the user's own ssh command kept.
TEST(GitCommandTest, UnattendedRemoteRunsNeverPromptAndKeepTheUsersSshCommand) {
    using Text = std::optional<std::string>;
    // The first three texts are the inputs, from the environment, the configuration and GIT_SSH.
    // {} means not set, which differs from a text that is set but empty. An expected {} means that
    // no command is offered and the user's program is left as it is.
    const struct {
        const char* name;
        Text variable;
        Text configured;
        Text gitSsh;
        Text expected;
    } cases[] = {
        {"nothing set", {}, {}, {}, "ssh -o BatchMode=yes"},
        {"the variable", "ssh -i ~/.ssh/work", "ssh -p 2222", {}, "ssh -i ~/.ssh/work -o BatchMode=yes"},
        {"the setting", {}, "/usr/bin/ssh -F /etc/other", {}, "/usr/bin/ssh -F /etc/other -o BatchMode=yes"},
        {"an empty variable yields to the setting", "", "ssh -4", {}, "ssh -4 -o BatchMode=yes"},
        {"GIT_SSH, quoted for the shell", {}, {}, "/opt/my tools/ssh", "'/opt/my tools/ssh' -o BatchMode=yes"},
        {"another program runs unchanged", {}, "plink -batch", {}, {}},
        {"another GIT_SSH runs unchanged", {}, {}, "/usr/bin/tortoiseplink", {}},
    };
    for (const auto& c : cases) {
        // In the second row the variable wins and nothing of "ssh -p 2222" is left. The option is
        // added at the end, so the user's own -i ~/.ssh/work stays in place. GIT_SSH names a
        // program, whereas GIT_SSH_COMMAND is run by a shell, so a path with a space needs quotes
        // to remain one word.
        EXPECT_EQ(GitCommand::unattendedSshCommand(c.variable, c.configured, c.gitSsh), c.expected) << c.name;
    }

    // The ssh command is worked out beforehand and travels inside Unattended, from where
    // environment() passes it on.
    const GitCommand fetch{GitCommand::Fetch{"origin", true, GitCommand::Unattended{"ssh -o BatchMode=yes"}}};
    // Without an ssh command, as for a user's program that runs unchanged. The prompt programs
    // must be switched off all the same.
    const GitCommand lookup{GitCommand::LsRemoteTags{"origin", GitCommand::Unattended{std::nullopt}}};
    for (const GitCommand& command : {fetch, lookup}) {
        const auto environment = command.environment();
        EXPECT_EQ(environment.at("GIT_TERMINAL_PROMPT"), "0") << command.caseName();
        EXPECT_EQ(environment.at("GIT_ASKPASS"), "") << command.caseName();
        EXPECT_EQ(environment.at("SSH_ASKPASS"), "") << command.caseName();
        // Keeps ssh from calling an askpass program even where a display is available.
        EXPECT_EQ(environment.at("SSH_ASKPASS_REQUIRE"), "never") << command.caseName();
    }
    // Asked of fetch alone, since lookup was given no ssh command.
    EXPECT_EQ(fetch.environment().at("GIT_SSH_COMMAND"), "ssh -o BatchMode=yes");
    // No submodule's settings, no maintenance's hook.
    EXPECT_EQ(fetch.arguments(), (std::vector<std::string>{"fetch", "--force", "--prune", "--tags",
                                                           "--no-recurse-submodules", "--no-auto-maintenance",
                                                           "origin"}));
    // The user's own fetch keeps the desktop's prompt programs.
    const GitCommand usersFetch{GitCommand::Fetch{"origin", true}};
    // The variable must be absent, not merely empty, or it would override the user's own prompt
    // program. Prompts in the terminal stay off for this fetch too, as the "fetch prune" row has
    // the same environment as the others.
    EXPECT_EQ(usersFetch.environment().count("GIT_ASKPASS"), 0u);
}

}  // namespace git_command_tests
