// What the user reads when git refuses: every action run through the
// repository's facade on real git shows the summary with git's own words
// under it, never a guess such as "Please try again".
#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Support/GitFixture.h"
#include "Support/OpenRepositorySession.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace git_refusal_alert_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::waitForTask;

namespace fs = std::filesystem;

namespace {

using Open = nemora::testing::OpenRepositorySession;

// Installs a hook that prints the complaint to stderr and exits with 1, which makes git give up
// the operation. The complaint is put between single quotes in the script, so it must not contain
// one itself.
void writeHook(const GitFixture& git, const std::string& name, const std::string& complaint) {
    const fs::path hook = git.repo() / ".git" / "hooks" / name;
    fs::create_directories(hook.parent_path());
    // The stream is a temporary, closed at the end of this statement. The script is thus complete
    // and no longer open for writing when git runs it.
    std::ofstream(hook) << "#!/bin/sh\necho '" << complaint << "' >&2\nexit 1\n";
    // Git skips a hook that is not executable, and the commit would then succeed.
    fs::permissions(hook, fs::perms::owner_all, fs::perm_options::add);
}

// One way to make git refuse: setUp brings the repository into a state where the action must fail,
// and act runs that action, whose result has to be false. The summary is compared as the alert's
// beginning, including the blank line after it.
struct Case {
    const char* label;
    std::function<void(GitFixture&)> setUp;
    std::function<QCoro::Task<bool>(RepositoryActions&, GitFixture&)> act;
    // The start of the alert, then git's words somewhere under it.
    std::string summary;
    // A fragment without the parts that vary, such as the scratch folder's path.
    std::string gitSays;
};

}  // namespace

TEST(GitRefusalAlertTest, EachRefusalShowsTheSummaryWithGitsWordsUnderIt) {
    using Source = AnalyticsSource;
    const std::vector<Case> cases{
        {"pre-commit hook",
         [](GitFixture& git) {
             // The hook refuses whatever is committed; the trailing space in the file merely fits
             // its complaint.
             writeHook(git, "pre-commit", "lint failed: trailing space");
             git.write("f.txt", "x \n");
             git.gitOK({"add", "f.txt"});
         },
         [](RepositoryActions& a, GitFixture&) { return a.commit("change", Source::button); },
         "Failed to create commit.\n\n", "lint failed: trailing space"},
        {"commit-msg hook",
         [](GitFixture& git) {
             // Git runs this hook later than pre-commit, once it has the message, and its
             // complaint must reach the user in the same way.
             writeHook(git, "commit-msg", "the message must name a ticket");
             git.write("f.txt", "x\n");
             git.gitOK({"add", "f.txt"});
         },
         [](RepositoryActions& a, GitFixture&) { return a.commit("change", Source::button); },
         "Failed to create commit.\n\n", "the message must name a ticket"},
        {"signing without a key",
         [](GitFixture& git) {
             // Set in the repository's configuration, so an ordinary commit asks for a signature
             // without any option from the action.
             git.gitOK({"config", "commit.gpgSign", "true"});
             git.gitOK({"config", "user.signingKey", "0000000000000000"});
             git.write("f.txt", "x\n");
             git.gitOK({"add", "f.txt"});
         },
         [](RepositoryActions& a, GitFixture&) { return a.commit("change", Source::button); },
         "Failed to create commit.\n\n", "gpg failed to sign the data"},
        {"stash of a file git does not know",
         [](GitFixture& git) { git.write("README", "changed\n"); },
         [](RepositoryActions& a, GitFixture&) {
             // README is tracked and changed, so there is something to stash and the refusal comes
             // from the unknown path alone.
             return a.stashFiles({"README", "never-added.txt"}, std::nullopt, Source::button);
         },
         "Failed to stash changes.\n\n", "did not match any file"},
        {"fetch from a remote that is gone",
         [](GitFixture& git) { git.gitOK({"remote", "add", "origin", (git.root() / "gone.git").string()}); },
         [](RepositoryActions& a, GitFixture&) { return a.fetch(Source::button); },
         "Failed to fetch from remote.\n\n", "does not appear to be a git repository"},
        {"pull from a remote that is gone",
         [](GitFixture& git) {
             // The remote is a local path where nothing is created, so the failure needs no
             // network.
             git.gitOK({"remote", "add", "origin", (git.root() / "gone.git").string()});
             // Gives main an upstream. Without one, pull would stop over the missing tracking
             // information and not get as far as the remote.
             git.gitOK({"config", "branch.main.remote", "origin"});
             git.gitOK({"config", "branch.main.merge", "refs/heads/main"});
         },
         [](RepositoryActions& a, GitFixture&) { return a.pull(Source::button); },
         "Failed to pull from remote.\n\n", "does not appear to be a git repository"},
        {"push to a remote that is gone",
         [](GitFixture& git) {
             git.gitOK({"remote", "add", "origin", (git.root() / "gone.git").string()});
             // As for pull, an upstream is configured so that the refusal is about the remote and
             // not about a missing upstream.
             git.gitOK({"config", "branch.main.remote", "origin"});
             git.gitOK({"config", "branch.main.merge", "refs/heads/main"});
         },
         [](RepositoryActions& a, GitFixture&) { return a.push(Source::button); },
         "Push failed\n\n", "does not appear to be a git repository"},
        {"merge of an unrelated history",
         [](GitFixture& git) {
             // An orphan branch starts without a parent, so the next commit is a second root and
             // shares no ancestor with main.
             git.gitOK({"checkout", "-q", "--orphan", "elsewhere"});
             git.commitFile("other.txt", "other\n", "unrelated root");
             // Back on main, because the merge goes into the branch that is checked out.
             git.gitOK({"checkout", "-q", "main"});
         },
         [](RepositoryActions& a, GitFixture&) { return a.merge("elsewhere", Source::button); },
         "Failed to merge branch 'elsewhere'.\n\n", "refusing to merge unrelated histories"},
        {"rebase over unstaged changes",
         [](GitFixture& git) {
             // Branched before the next commit, so main is one commit ahead of base.
             git.gitOK({"branch", "base"});
             git.commitFile("next.txt", "next\n", "next");
             // README is tracked, so this counts as an unstaged change. An untracked file would
             // not make git refuse the rebase.
             git.write("README", "changed\n");
         },
         [](RepositoryActions& a, GitFixture&) { return a.rebase(std::nullopt, "base", Source::button); },
         "Failed to rebase onto 'base'.\n\n", "cannot rebase: You have unstaged changes"},
        {"tag that exists",
         [](GitFixture& git) { git.gitOK({"tag", "v1"}); },
         [](RepositoryActions& a, GitFixture&) { return a.createTag("v1", "HEAD", std::nullopt, Source::button); },
         "Failed to create tag 'v1'.\n\n", "tag 'v1' already exists"},
        {"deletion of a branch another work tree uses",
         [](GitFixture& git) {
             git.gitOK({"branch", "side"});
             // Git does not delete a branch that is checked out in any work tree, so the second
             // one protects side although the main work tree is on another branch.
             git.gitOK({"worktree", "add", "-q", (git.root() / "wt").string(), "side"});
         },
         [](RepositoryActions& a, GitFixture&) { return a.deleteBranch("side", Source::button); },
         "Failed to delete 'side'.\n\n", "Cannot delete branch 'side' checked out at"},
        {"staging that line-ending safety refuses",
         [](GitFixture& git) {
             git.gitOK({"config", "core.autocrlf", "true"});
             // With autocrlf, a file with bare LF would come back from a checkout with CRLF. This
             // setting turns the warning about that into an error, so staging fails.
             git.gitOK({"config", "core.safecrlf", "true"});
             git.write("lf.txt", "one\ntwo\n");
         },
         [](RepositoryActions& a, GitFixture&) { return a.stageFile("lf.txt", Source::button); },
         "Failed to stage 'lf.txt'.\n\n", "LF would be replaced by CRLF"},
        {"staging that a clean filter refuses",
         [](GitFixture& git) {
             // The filter command is the standard program false, which fails on any input.
             git.gitOK({"config", "filter.broken.clean", "false"});
             // Without this, git would take the failed filter as absent and stage the content
             // unfiltered.
             git.gitOK({"config", "filter.broken.required", "true"});
             git.write(".gitattributes", "*.dat filter=broken\n");
             git.write("a.dat", "data\n");
         },
         [](RepositoryActions& a, GitFixture&) { return a.stageFile("a.dat", Source::button); },
         "Failed to stage 'a.dat'.\n\n", "clean filter 'broken' failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new repository for each case, so hooks, configuration and branches don't carry over to
        // the next one.
        GitFixture git;
        // Committed before setUp runs, since several cases need an existing commit, a main branch
        // or a tracked README.
        git.commitFile("README", "hello\n", "initial");
        c.setUp(git);
        // Opened after setUp, so the session starts on the prepared state.
        Open open(git.repo());
        waitForTask(open.session.start(300, 0));

        EXPECT_FALSE(waitForTask(c.act(open.session.actions(), git)));
        const QStringList shown = open.alerts.messages();
        // Exactly one alert: a second would report the same refusal twice. ASSERT also keeps
        // front() from being called on an empty list, but it ends the whole test, so later cases
        // don't run after a failure here.
        ASSERT_EQ(shown.size(), 1) << shown.join(QStringLiteral(" | ")).toStdString();
        const std::string alert = shown.front().toStdString();
        EXPECT_TRUE(alert.starts_with(c.summary)) << alert;
        EXPECT_NE(alert.find(c.gitSays), std::string::npos) << alert;
        // Guessed advice must not appear anywhere in the alert, not even beside git's own words.
        EXPECT_EQ(alert.find("try again"), std::string::npos) << alert;
        EXPECT_EQ(alert.find("may have"), std::string::npos) << alert;
    }
}

TEST(GitRefusalAlertTest, ADiscardOfARepositoryInsideSaysWhyAndLeavesIt) {
    GitFixture git;
    git.commitFile("README", "hello\n", "initial");
    // A repository of its own inside the work tree, with a commit below. The outer git sees it as
    // one untracked entry and does not list the files in it.
    git.gitOK({"init", "-q", "nested"});
    git.write("nested/inner.txt", "inner\n");
    git.gitIn(git.repo() / "nested", {"add", "inner.txt"});
    git.gitIn(git.repo() / "nested", {"commit", "-q", "-m", "inner"});
    Open open(git.repo());
    waitForTask(open.session.start(300, 0));

    // The trailing slash is the form in which git's status names an untracked folder.
    EXPECT_FALSE(waitForTask(open.session.actions().discardFile("nested/", AnalyticsSource::button)));
    const QStringList shown = open.alerts.messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().startsWith(QStringLiteral("'nested/' is a folder, not a file"))) << shown.front().toStdString();
    // The user should read the reason, not the text of an exception from the file library.
    EXPECT_FALSE(shown.front().contains(QStringLiteral("filesystem error"))) << shown.front().toStdString();
    EXPECT_EQ(git.read("nested/inner.txt"), "inner\n");
    // Both the inner file and the inner repository's data are checked, so a removal that stopped
    // halfway would show as well.
    EXPECT_TRUE(fs::exists(git.repo() / "nested" / ".git" / "HEAD"));
}

}  // namespace git_refusal_alert_tests
