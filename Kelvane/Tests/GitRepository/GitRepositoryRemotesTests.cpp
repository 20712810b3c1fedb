/*
 * Drives GitRepository's remote work (push, fetch, pull, deletion of remote branches, adding
 * remotes, clone) and checks what it leaves in the repositories, the shared object cache and the
 * event stream. Where git's behaviour matters, the tests run real git against a bare origin on
 * disk, a server that demands credentials or one that never answers; where only the handling of
 * git's words matters, a scripted runner supplies them. Calls that could hang run on a second
 * thread, so the test thread can time them out. Cache checks first fill the entry they expect to
 * disappear, and event checks take the stream before the operation under test. Some tests change
 * the process environment or the current folder, which git's child processes inherit, so those
 * steps come before git is started.
 */
#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/Extensions/StringExtensions.h>
#include <base/CancellationError.h>
#include <kelvane/GitCommand/CommandRunner.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitRepository/BackgroundThreads.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitErrorCapture.h"
#include "Support/GitFixture.h"
#include "Support/RemoteScenario.h"
#include "Support/ScriptedGitRunner.h"
#include "Support/SilentRemote.h"
#include "Support/StandInGit.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <thread>
#include <unordered_set>
#include <vector>

namespace git_repository_remotes_tests {

using namespace kelvane;
using kelvane::testing::errorOf;
using kelvane::testing::cloneBeside;
using kelvane::testing::drainEventNames;
using kelvane::testing::GitFixture;
using kelvane::testing::gitOKIn;
using kelvane::testing::ScriptedGitRunner;
using kelvane::testing::SilentRemote;
using kelvane::testing::UnauthorizedHttpServer;

namespace {

using Names = std::vector<std::string>;
namespace fs = std::filesystem;

// A repository whose main is pushed to a bare origin and tracks it, and a
// second working copy of the origin for commits made elsewhere.
struct Remote {
    // Members are destroyed in reverse order, so repo goes before the fixture whose folder it
    // works in. Keep the fixture first.
    GitFixture fixture;
    fs::path bare;
    fs::path other;
    // Shared with repo, so a test can plant entries and see which ones an operation drops.
    std::shared_ptr<ObjectCache> cache = std::make_shared<ObjectCache>();
    std::unique_ptr<GitRepository> repo;

    // The order matters: main needs a commit before it can be pushed, the second working copy is
    // cloned from the filled origin, and repo opens the folder once its upstream is in place.
    Remote() {
        fixture.commitFile("f.txt", "one\n", "first");
        bare = fixture.pushToBareOrigin();
        other = cloneBeside(fixture, bare, "other");
        repo = std::make_unique<GitRepository>(fixture.repo(), cache);
    }

    // Commits in the other working copy and pushes it to origin.
    std::string commitElsewhere(const std::string& path, const std::string& content) {
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before git add reads it.
        std::ofstream(other / path) << content;
        gitOKIn(fixture, other, {"add", "--", path});
        gitOKIn(fixture, other, {"commit", "-q", "-m", "elsewhere " + path});
        gitOKIn(fixture, other, {"push", "-q", "origin", "main"});
        // The hash of the new commit, now the tip of main on origin. This repository does not know
        // it until it fetches or pulls.
        return gitRev(other, "HEAD");
    }

    std::string gitRev(const fs::path& folder, const std::string& rev) {
        // rev-parse ends its output with a newline. It is stripped here so that hashes from
        // different folders compare equal as plain strings.
        std::string out = gitOKIn(fixture, folder, {"rev-parse", rev});
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
};

}  // namespace

// Follows one branch through three pushes: refused without an upstream, accepted with names and
// the upstream flag, then accepted without names because the second push recorded the upstream.
TEST(GitRepositoryRemotesTest, PushNeedsAnUpstreamOrSetsOneAndPublishesTheDefaultedRemote) {
    Remote r;
    r.fixture.gitOK({"checkout", "-q", "-b", "feature"});
    r.fixture.commitFile("g.txt", "g\n", "feature work");
    auto events = r.repo->events();

    EXPECT_EQ(errorOf([&] { r.repo->push(std::nullopt, std::nullopt, false, false); }), GitError::Case::noUpstream);
    // The start is announced even though the push fails, and no end event follows. Draining here
    // also empties the stream for the count further down.
    EXPECT_EQ(drainEventNames(events), (Names{"startPushing"}));

    // Fills the refs entry. Without this call its absence after the push would prove nothing.
    r.repo->getRefs();
    r.repo->push("origin", "feature", true, false);
    EXPECT_FALSE(r.cache->contains(CacheKey::refs()));
    EXPECT_EQ(r.gitRev(r.bare, "feature"), r.fixture.head());
    // The third argument of the push above asked for the upstream to be set; the unnamed push
    // below depends on it.
    ASSERT_EQ(r.repo->getUpstream(std::nullopt), (Upstream{"origin", "feature"}));

    r.fixture.commitFile("g.txt", "g2\n", "more feature work");
    r.repo->push(std::nullopt, std::nullopt, false, false);
    EXPECT_EQ(r.gitRev(r.bare, "feature"), r.fixture.head());

    std::vector<GitEvent> seen;
    while (auto event = events.tryNext()) seen.push_back(*event);
    // Two successful pushes give start, pushed, start, pushed at indexes 0 to 3. The failed push's
    // start was drained earlier.
    ASSERT_EQ(seen.size(), 4u);
    ASSERT_TRUE(seen[3].is<GitEvent::Pushed>());
    // Without a remote argument the event still names origin.
    EXPECT_EQ(seen[2].as<GitEvent::StartPushing>()->remote, "origin");
    EXPECT_EQ(seen[3].as<GitEvent::Pushed>()->remote, "origin");
    // The remote is filled in when the caller leaves it out, but the branch is not: the event for
    // the unnamed push has none, while the named push at index 1 carries "feature".
    EXPECT_EQ(seen[3].as<GitEvent::Pushed>()->branch, std::nullopt);
    EXPECT_EQ(seen[1].as<GitEvent::Pushed>()->branch, "feature");
}

TEST(GitRepositoryRemotesTest, RejectedPushCarriesGitsMessageAndForceOverwrites) {
    // Origin and the local main each gain a commit the other lacks, so the push is not a
    // fast-forward and git rejects it.
    Remote r;
    r.commitElsewhere("x.txt", "x\n");
    r.fixture.commitFile("f.txt", "two\n", "local");
    auto events = r.repo->events();

    try {
        r.repo->push("origin", "main", false, false);
        FAIL() << "push went through";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::pushRejected);
        // Both phrases come from git's own error text, so the error's value has to carry that text
        // and not a fixed sentence.
        EXPECT_NE(error.value().find("[rejected]"), std::string::npos) << error.value();
        EXPECT_NE(error.value().find("failed to push"), std::string::npos);
    }
    EXPECT_EQ(drainEventNames(events), (Names{"startPushing"}));

    // The last argument forces the push. Origin's main then equals the local head, which means the
    // commit pushed from elsewhere is no longer on that branch.
    r.repo->push("origin", "main", false, true);
    EXPECT_EQ(r.gitRev(r.bare, "main"), r.fixture.head());
    EXPECT_EQ(drainEventNames(events), (Names{"startPushing", "pushed"}));
}

// A server that turns a push away has its reasons, which a force push would
// not change: the error carries its words, never the force-push question.
TEST(GitRepositoryRemotesTest, PushRefusedByTheServerCarriesItsWordsForBranchesAndTags) {
    // One line of the hook's own output and the reason git adds in parentheses. The two hook kinds
    // give different reasons, and the error has to show both the hook's line and git's reason.
    struct Hook { const char* name; const char* says; const char* gitSays; };
    const Hook hooks[] = {
        {"pre-receive", "policy: main is frozen", "(pre-receive hook declined)"},
        {"update", "policy: no tags here", "(hook declined)"},
    };
    for (const Hook& hook : hooks) {
        SCOPED_TRACE(hook.name);
        Remote r;
        const fs::path script = r.bare / "hooks" / hook.name;
        // A hook that exits with a status other than zero makes git refuse the push. What it
        // writes to standard error reaches the pushing side with "remote: " in front, which is the
        // form searched for below.
        std::ofstream(script) << "#!/bin/sh\necho '" << hook.says << "' >&2\nexit 1\n";
        // git ignores a hook file that is not executable, and the push would then go through.
        fs::permissions(script, fs::perms::owner_all, fs::perm_options::add);
        r.fixture.commitFile("f.txt", "two\n", "local");
        r.fixture.gitOK({"tag", "v1"});

        // A refused push changes nothing on origin, so the branch and the tag can be tried one
        // after the other on the same repository.
        for (const bool tag : {false, true}) {
            try {
                if (tag) r.repo->pushTag("v1", "origin", false);
                else r.repo->push("origin", "main", false, false);
                ADD_FAILURE() << "the server took it";
            } catch (const GitError& error) {
                EXPECT_EQ(error.kind(), GitError::Case::pushFailed);
                const std::string shown = error.what();
                EXPECT_NE(shown.find(std::string("remote: ") + hook.says), std::string::npos) << shown;
                EXPECT_NE(shown.find(hook.gitSays), std::string::npos) << shown;
            }
        }
    }
}

// A successful fetch drops the cached refs, since remote branches may have moved; a failed one
// leaves them, since nothing was brought in.
TEST(GitRepositoryRemotesTest, FetchUpdatesSyncStateAndFailureKeepsRefsCached) {
    Remote r;
    // The origin is addressed as a GitHub repository that git redirects.
    kelvane::testing::redirectGitHubTo(r.fixture, r.bare);
    r.fixture.gitOK({"remote", "set-url", "origin", "https://github.com/owner/repo"});
    const std::string theirs = r.commitElsewhere("x.txt", "x\n");
    r.fixture.commitFile("f.txt", "two\n", "local");
    auto events = r.repo->events();

    r.repo->getRefs();
    r.repo->fetch(std::nullopt, false);
    EXPECT_FALSE(r.cache->contains(CacheKey::refs()));
    EXPECT_EQ(drainEventNames(events), (Names{"startFetching", "fetched"}));
    const auto state = r.repo->getBranchSyncState();
    ASSERT_EQ(state.count("main"), 1u);
    // One commit made locally and one made elsewhere since the common first commit, so main is one
    // ahead of and one behind origin/main.
    EXPECT_EQ(state.at("main"), (BranchSyncState{{"origin", "main"}, {1, 1}}));
    EXPECT_EQ(r.repo->getAheadBehind("main", "origin/main"), (AheadBehind{1, 1}));
    EXPECT_EQ(r.gitRev(r.fixture.repo(), "origin/main"), theirs);

    // The fetch above emptied the refs entry, so it is filled again before checking that a failure
    // keeps it.
    r.repo->getRefs();
    // No remote has this name, so git fails and the fetch ends as fetchFailed, with its start
    // event but no "fetched".
    EXPECT_EQ(errorOf([&] { r.repo->fetch("nowhere", true); }), GitError::Case::fetchFailed);
    EXPECT_TRUE(r.cache->contains(CacheKey::refs()));
    EXPECT_EQ(drainEventNames(events), (Names{"startFetching"}));
}

// Only origin has moved on, so the pull is a plain fast-forward: the head becomes exactly the
// commit made elsewhere and no merge commit is created.
TEST(GitRepositoryRemotesTest, PullFastForwardsAndClearsHeadRefsAndCommits) {
    Remote r;
    const std::string theirs = r.commitElsewhere("x.txt", "x\n");
    auto events = r.repo->events();
    // Planted by hand so that its absence afterwards shows the pull dropped it. The commit entry
    // below serves the same purpose.
    r.cache->set(CacheKey::head(), std::string("stale"));
    r.repo->getRefs();
    r.cache->set(CacheKey::commit("c"), std::string("cached"));

    r.repo->pull(std::nullopt, std::nullopt);
    EXPECT_EQ(r.fixture.head(), theirs);
    EXPECT_EQ(r.fixture.read("x.txt"), "x\n");
    EXPECT_FALSE(r.cache->contains(CacheKey::head()));
    EXPECT_FALSE(r.cache->contains(CacheKey::refs()));
    EXPECT_FALSE(r.cache->contains(CacheKey::commit("c")));
    EXPECT_EQ(drainEventNames(events), (Names{"startPulling", "pulled"}));
}

TEST(GitRepositoryRemotesTest, PullOfTheCurrentBranchKeepsGitsOwnPullSettings) {
    // The fetched upstream is integrated by git's pull, so its settings still choose.
    {
        // Each block builds its own Remote, so a pull.rebase setting or an unfinished merge from
        // one does not reach the next.
        Remote r;
        const std::string theirs = r.commitElsewhere("x.txt", "x\n");
        r.fixture.commitFile("f.txt", "ours\n", "local");
        r.fixture.gitOK({"config", "pull.rebase", "true"});
        r.repo->pull(std::nullopt, std::nullopt);
        // After a rebase the local commit sits on top of the fetched one, so the head's parent is
        // the commit made elsewhere. A merge commit would have the old local commit as its first
        // parent instead.
        EXPECT_EQ(r.gitRev(r.fixture.repo(), "HEAD~1"), theirs) << "rebased onto the fetched tip";
        EXPECT_EQ(r.fixture.read("f.txt"), "ours\n");
    }
    {
        Remote r;
        // Both sides change the same file, so the merge asked for by pull.rebase=false cannot
        // finish by itself.
        r.commitElsewhere("f.txt", "theirs\n");
        r.fixture.commitFile("f.txt", "ours\n", "local");
        r.fixture.gitOK({"config", "pull.rebase", "false"});
        EXPECT_EQ(errorOf([&] { r.repo->pull(std::nullopt, std::nullopt); }), GitError::Case::pullConflict);
        // git keeps MERGE_HEAD while a merge is unfinished. Its presence shows the conflict was
        // left for the user to resolve, not rolled back.
        EXPECT_TRUE(fs::exists(r.fixture.repo() / ".git" / "MERGE_HEAD"));
    }
    {
        // Without an upstream git says why, as its own pull does.
        Remote r;
        r.fixture.gitOK({"checkout", "-q", "-b", "alone"});
        try {
            r.repo->pull(std::nullopt, std::nullopt);
            FAIL() << "pull went through";
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), GitError::Case::pullFailed);
            EXPECT_NE(error.gitMessage().find("no tracking information"), std::string::npos) << error.gitMessage();
        }
    }
}

TEST(GitRepositoryRemotesTest, DivergedPullIsRejectedAndConflictingMergeStaysInProgress) {
    // The same divergence is pulled twice: first with no choice between merge and rebase, which
    // git refuses, then with merging chosen, which ends in a conflict.
    Remote r;
    r.commitElsewhere("f.txt", "theirs\n");
    r.fixture.commitFile("f.txt", "ours\n", "local");
    const std::string ours = r.fixture.head();
    auto events = r.repo->events();

    // git will not choose between merge and rebase on its own.
    try {
        r.repo->pull(std::nullopt, std::nullopt);
        FAIL() << "pull went through";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::pullRejected);
        EXPECT_NE(error.value().find("divergent"), std::string::npos) << error.value();
    }
    // The rejected pull leaves the local branch where it was, although the fetch half of it may
    // already have run.
    EXPECT_EQ(r.fixture.head(), ours);
    EXPECT_EQ(drainEventNames(events), (Names{"startPulling"}));

    // Settles the choice git refused to make, so the next pull gets as far as merging and meets
    // the conflict.
    r.fixture.gitOK({"config", "pull.rebase", "false"});
    r.cache->set(CacheKey::head(), std::string("stale"));
    r.repo->getRefs();
    r.cache->set(CacheKey::commit("c"), std::string("cached"));
    // A conflict is reported as an error, yet the working copy has changed, so head and refs must
    // still be dropped from the cache. The cached commit stays, unlike after a completed pull.
    EXPECT_EQ(errorOf([&] { r.repo->pull("origin", "main"); }), GitError::Case::pullConflict);
    EXPECT_TRUE(fs::exists(r.fixture.repo() / ".git" / "MERGE_HEAD"));
    EXPECT_NE(r.fixture.read("f.txt").find("<<<<<<<"), std::string::npos);
    EXPECT_FALSE(r.cache->contains(CacheKey::head()));
    EXPECT_FALSE(r.cache->contains(CacheKey::refs()));
    EXPECT_TRUE(r.cache->contains(CacheKey::commit("c")));
    // The U filter lists unmerged paths only, so git's index also records f.txt as conflicted,
    // beyond the markers in the file.
    EXPECT_EQ(r.fixture.gitOK({"diff", "--name-only", "--diff-filter=U"}), "f.txt\n");
    EXPECT_EQ(drainEventNames(events), (Names{"startPulling"}));
}

TEST(GitRepositoryRemotesTest, DeletesRemoteBranchesByTheirListedName) {
    Remote r;
    // Creates three branches on origin at main's commit. A push also updates this repository's own
    // origin/... refs, so their tips are known here without a fetch.
    r.fixture.gitOK({"push", "-q", "origin", "main:feature", "main:gone", "main:refs/heads/nested/x"});
    auto events = r.repo->events();

    struct Case { std::string name; std::string deletedOnOrigin; };
    // Three spellings of a name: with the remote in front, without it, and with a slash inside the
    // branch's own name. Only the leading remote is cut off, so "origin/nested/x" deletes
    // "nested/x" and not "x", while "gone" falls back to origin.
    for (const Case& c : {Case{"origin/feature", "feature"}, Case{"gone", "gone"}, Case{"origin/nested/x", "nested/x"}}) {
        r.repo->getRefs();
        r.repo->deleteRemoteBranch(c.name, std::nullopt);
        // rev-parse --verify fails when the ref does not exist, so an exit code other than zero
        // means the branch has gone from origin itself.
        EXPECT_NE(r.fixture.gitIn(r.bare, {"rev-parse", "--verify", "refs/heads/" + c.deletedOnOrigin}).exitCode, 0)
            << c.name;
        EXPECT_FALSE(r.cache->contains(CacheKey::refs()));
        auto started = events.tryNext();
        auto deleted = events.tryNext();
        // Must stop the test here when an event is missing, because both are dereferenced next.
        ASSERT_TRUE(started && deleted);
        // The events repeat the name as the caller gave it, remote included, not the shortened
        // name sent to the server.
        EXPECT_EQ(started->as<GitEvent::StartDeletingRemoteBranch>()->name, c.name);
        EXPECT_EQ(deleted->as<GitEvent::BranchDeleted>()->name, c.name);
    }

    try {
        r.repo->deleteRemoteBranch("origin/never-was", std::nullopt);
        FAIL() << "deleted a branch that does not exist";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::deleteRemoteBranchFailed);
        // The error carries the listed name, again with the remote in front.
        EXPECT_EQ(error.value(), "origin/never-was");
    }
    EXPECT_EQ(drainEventNames(events), (Names{"startDeletingRemoteBranch"}));
}

// Pushed to by someone else since this repository last fetched, the branch
// holds commits the user never saw: deleting it would lose them on the remote.
TEST(GitRepositoryRemotesTest, RemoteBranchDeletionRefusesOverCommitsNotFetched) {
    Remote r;
    // This push leaves origin/feature here at main's commit. The other working copy then moves the
    // branch on without this repository hearing of it.
    r.fixture.gitOK({"push", "-q", "origin", "main:feature"});
    gitOKIn(r.fixture, r.other, {"fetch", "-q", "origin"});
    gitOKIn(r.fixture, r.other, {"checkout", "-q", "-b", "feature", "origin/feature"});
    // An empty commit is enough to move the branch, and it needs no change to a file.
    gitOKIn(r.fixture, r.other, {"commit", "-q", "--allow-empty", "-m", "elsewhere"});
    gitOKIn(r.fixture, r.other, {"push", "-q", "origin", "feature"});
    const std::string theirs = r.gitRev(r.other, "HEAD");

    try {
        // Without an expected commit the deletion goes by what this repository last saw as
        // origin/feature, which is now behind the server, so it is refused.
        r.repo->deleteRemoteBranch("origin/feature", std::nullopt);
        ADD_FAILURE() << "deleted commits it never fetched";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::deleteRemoteBranchFailed);
    }
    // The server's branch must still point at the newer commit: a refusal that arrived after the
    // deletion would be too late.
    EXPECT_EQ(r.gitRev(r.bare, "refs/heads/feature"), theirs);

    // Once fetched, and so shown, the branch is deleted as asked.
    r.fixture.gitOK({"fetch", "-q", "origin"});
    r.repo->deleteRemoteBranch("origin/feature", std::nullopt);
    EXPECT_NE(r.fixture.gitIn(r.bare, {"rev-parse", "--verify", "refs/heads/feature"}).exitCode, 0);
}

// A fetch while the question is open (an automatic one) brings the other
// push in: the deletion still holds to the commit the user was shown.
TEST(GitRepositoryRemotesTest, RemoteBranchDeletionHoldsToTheCommitTheUserSaw) {
    Remote r;
    r.fixture.gitOK({"push", "-q", "origin", "main:feature"});
    r.fixture.gitOK({"fetch", "-q", "origin"});
    // The tip as it stood before the other push, passed below as the commit the user agreed to
    // delete.
    const std::string seen = r.gitRev(r.fixture.repo(), "origin/feature");
    gitOKIn(r.fixture, r.other, {"fetch", "-q", "origin"});
    gitOKIn(r.fixture, r.other, {"checkout", "-q", "-b", "feature", "origin/feature"});
    gitOKIn(r.fixture, r.other, {"commit", "-q", "--allow-empty", "-m", "elsewhere"});
    gitOKIn(r.fixture, r.other, {"push", "-q", "origin", "feature"});
    const std::string theirs = r.gitRev(r.other, "HEAD");
    // Moves origin/feature here to the newer commit. A check against that ref alone would now let
    // the deletion through, so only the hash handed in can stop it.
    r.fixture.gitOK({"fetch", "-q", "origin"});

    EXPECT_EQ(errorOf([&] { r.repo->deleteRemoteBranch("origin/feature", seen); }),
              GitError::Case::deleteRemoteBranchFailed);
    EXPECT_EQ(r.gitRev(r.bare, "refs/heads/feature"), theirs);

    // Shown as it now is, it goes.
    r.repo->deleteRemoteBranch("origin/feature", theirs);
    EXPECT_NE(r.fixture.gitIn(r.bare, {"rev-parse", "--verify", "refs/heads/feature"}).exitCode, 0);
}

// Covers a remote that is added, a name already taken where git gives the reason, and a failure
// where git says nothing useful.
TEST(GitRepositoryRemotesTest, AddRemoteReportsGitsReasonOrAFixedOne) {
    Remote r;
    auto events = r.repo->events();
    r.repo->getRefs();
    r.repo->addRemote("upstream", r.bare.string(), r.fixture.repo());
    // get-url prints a trailing newline, which the path does not have.
    EXPECT_EQ(trimmed(r.fixture.gitOK({"remote", "get-url", "upstream"})), r.bare.string());
    EXPECT_FALSE(r.cache->contains(CacheKey::refs()));
    EXPECT_EQ(drainEventNames(events), (Names{"remoteAdded"}));

    try {
        r.repo->addRemote("upstream", "/elsewhere", r.fixture.repo());
        FAIL() << "added a remote twice";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::remoteAddFailed);
        // The value is git's message without its final newline, ready to be shown.
        EXPECT_EQ(error.value(), "error: remote upstream already exists.");
    }

    auto scripted = std::make_shared<ScriptedGitRunner>();
    // Standard error holds only whitespace and the exit code is 3, so there is no reason to pass
    // on and the fixed text has to be used.
    scripted->respond("addRemote", CommandResult("", " \n", 3));
    GitRepository faked(r.fixture.repo(), std::make_shared<ObjectCache>(), scripted, scripted);
    try {
        faked.addRemote("x", "y", r.fixture.repo());
        FAIL();
    } catch (const GitError& error) {
        // The error kind supplies the first half and the fixed reason repeats the same words,
        // hence the doubled sentence.
        EXPECT_STREQ(error.what(), "Failed to add remote: Failed to add remote");
    }
    // Adding a remote has no start event, so the refused second add publishes nothing. The
    // scripted repository is a separate object and does not write to this stream.
    EXPECT_EQ(drainEventNames(events), Names{});
}

// The phrase tests are ordered: what git prints decides
// the error, as the remote-operations manager offers a different way out for each.
TEST(GitRepositoryRemotesTest, ClassifiesPushAndRemoteDeletionFailuresByGitsWords) {
    // One git output with the error expected from a push and from a remote branch deletion. They
    // can differ for the same text: "no upstream" matters to a push, but for a deletion it is just
    // a failure.
    struct Case {
        std::string standardError;
        std::string standardOutput;
        GitError::Case push;
        GitError::Case deleteRemote;
    };
    using C = GitError::Case;
    // Order decides when several phrases match. "Permission denied" together with "[remote
    // rejected]" is pushFailed for a push, because the refusal is looked at first, but
    // authenticationFailed for a deletion. "[rejected]" alone does not make pushRejected either:
    // with "(stale info)" it is pushFailed. One case puts its phrase on standard output, so both
    // streams have to be searched.
    const std::vector<Case> cases{
        {" ! [rejected] main -> main (fetch first)\nerror: failed to push some refs\n", "", C::pushRejected,
         C::deleteRemoteBranchFailed},
        {"To host\n ! [rejected]        main -> main (non-fast-forward)\nerror: failed to push some refs\n", "",
         C::pushRejected, C::deleteRemoteBranchFailed},
        // Refused by the server or for a reason a force push does not mend:
        // shown in git's words, even where they mention permissions.
        {"remote: Permission denied to push main\n ! [remote rejected] main -> main (pre-receive hook declined)\n"
         "error: failed to push some refs\n",
         "", C::pushFailed, C::authenticationFailed},
        {" ! [remote rejected] main -> main (branch is currently checked out)\nerror: failed to push some refs\n", "",
         C::pushFailed, C::deleteRemoteBranchFailed},
        {"remote: error: By default, deleting the current branch is denied, because the next\n"
         " ! [remote rejected] main (deletion of the current branch prohibited)\nerror: failed to push some refs\n",
         "", C::pushFailed, C::deleteRemoteBranchFailed},
        {" ! [rejected] main -> main (stale info)\nerror: failed to push some refs\n", "", C::pushFailed,
         C::deleteRemoteBranchFailed},
        // One ref behind and another refused by the server: forcing mends only one.
        {" ! [rejected] main -> main (fetch first)\n ! [remote rejected] dev -> dev (hook declined)\n", "",
         C::pushFailed, C::deleteRemoteBranchFailed},
        // A hook's line that looks like git's own status asks nothing.
        {"remote:  ! [rejected] main -> main (fetch first)\n ! [remote rejected] main -> main (hook declined)\n", "",
         C::pushFailed, C::deleteRemoteBranchFailed},
        {"rejected\nAuthentication required\n", "", C::pushFailed, C::deleteRemoteBranchFailed},
        {"fatal: The current branch x has no upstream branch.\n", "", C::noUpstream, C::deleteRemoteBranchFailed},
        {"", "use --set-upstream", C::noUpstream, C::deleteRemoteBranchFailed},
        {"fatal: authentication failed for 'https://host/'\n", "", C::authenticationFailed, C::authenticationFailed},
        {"remote: Permission to owner/repo.git denied to someone.\n", "", C::authenticationFailed,
         C::authenticationFailed},
        // Without credentials to give: the application then offers sign-in.
        {"fatal: Authentication failed for 'https://host/'\n", "", C::authenticationFailed, C::authenticationFailed},
        {"fatal: could not read Username for 'https://host': terminal prompts disabled\n", "",
         C::authenticationFailed, C::authenticationFailed},
        {"fatal: unable to access 'https://host/': Could not resolve host\n", "", C::pushFailed,
         C::deleteRemoteBranchFailed},
    };
    for (const Case& c : cases) {
        auto runner = std::make_shared<ScriptedGitRunner>();
        // Both operations get the same text and exit code 1, so a difference in the resulting
        // error comes from the classification alone.
        runner->respond("push", CommandResult(c.standardOutput, c.standardError, 1));
        runner->respond("deleteRemoteBranch", CommandResult(c.standardOutput, c.standardError, 1));
        // The folder does not have to exist, since the scripted runner answers in place of git.
        GitRepository repo("/nonexistent", std::make_shared<ObjectCache>(), runner, runner);
        try {
            repo.push("origin", "main", false, false);
            ADD_FAILURE() << c.standardError;
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), c.push) << c.standardError << c.standardOutput;
            // Only a rejected push is checked for its value, which must be git's full standard
            // error, untrimmed.
            if (error.kind() == C::pushRejected) {
                EXPECT_EQ(error.value(), c.standardError);
            }
        }
        EXPECT_EQ(errorOf([&] { repo.deleteRemoteBranch("origin/x", std::nullopt); }), c.deleteRemote) << c.standardError;
    }
}

// With nobody to answer, git must give up at once instead of asking.
TEST(GitRepositoryRemotesTest, NetworkOperationsWithoutCredentialsFailWithoutWaiting) {
    GitFixture fixture;
    fixture.commitFile("f.txt", "one\n", "first");
    UnauthorizedHttpServer server;
    const std::string demandsCredentials = "http://127.0.0.1:" + std::to_string(server.port()) + "/owner/repo.git";
    fixture.gitOK({"remote", "add", "origin", demandsCredentials});
    // Reaching this remote should fail at connecting, before credentials come up, so it must be
    // reported as a plain push failure and not as a sign-in matter.
    fixture.gitOK({"remote", "add", "closed", "https://127.0.0.1:1/owner/repo.git"});
    // The engine's own runs must not depend on the caller having disabled prompts.
    unsetenv("GIT_TERMINAL_PROMPT");
    unsetenv("GIT_ASKPASS");
    unsetenv("SSH_ASKPASS");
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());

    auto attempts = std::async(std::launch::async, [&] {
        std::vector<std::optional<GitError::Case>> kinds;
        kinds.push_back(errorOf([&] { repo.push("origin", "main", true, false); }));
        kinds.push_back(errorOf([&] { repo.fetch("origin", false); }));
        kinds.push_back(errorOf([&] { repo.pull("origin", "main"); }));
        kinds.push_back(errorOf([&] { repo.push("closed", "main", false, false); }));
        return kinds;
    });
    // The bound covers all four attempts together.
    if (attempts.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "a network operation is waiting for input";
        // Leaves the process at once. The future from std::async waits for its task when
        // destroyed, so returning from the test would hang on the very call that is stuck.
        std::_Exit(1);
    }
    const auto kinds = attempts.get();
    // A server that asks for credentials is a sign-in matter; one that cannot
    // be reached is not.
    using C = GitError::Case;
    EXPECT_EQ(kinds, (std::vector<std::optional<C>>{C::authenticationFailed, C::authenticationFailed,
                                                    C::authenticationFailed, C::pushFailed}));
    // Push, fetch and pull each have to reach the server at least once. git may send more than one
    // request per operation, so only the lower bound is fixed.
    EXPECT_GE(server.requestCount(), 3);
}

TEST(GitRepositoryRemotesTest, CloneStreamsProgressInOrder) {
    GitFixture fixture;
    // Thirty commits with a file each, so the transfer has objects to count. The filler letter
    // wraps after 26, so file 29 holds the letter 'd' again, like file 3.
    for (int i = 0; i < 30; ++i) fixture.commitFile("file" + std::to_string(i) + ".txt", std::string(100, 'a' + i % 26), "c");
    const fs::path bare = fixture.addBareOrigin();
    fixture.gitOK({"push", "-q", "origin", "main"});

    // A file URL goes through the transfer protocol, which reports progress.
    auto stream = GitRepository::clone("file://" + bare.string(), fixture.root() / "copy");
    std::vector<CloneProgress> values;
    while (auto value = stream.next()) values.push_back(*value);

    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front().stage.rfind("Cloning into", 0), 0u) << values.front().stage;
    // A stage not seen before reads as 0, so its first percentage is compared with 0, and a stage
    // that never came fails the check for 100 below without a lookup error.
    std::map<std::string, std::int64_t> lastPercent;
    std::vector<std::string> stageOrder;
    for (const CloneProgress& value : values) {
        // Repeated values of one stage collapse to a single entry, which leaves the order in which
        // the stages first follow one another.
        if (stageOrder.empty() || stageOrder.back() != value.stage) stageOrder.push_back(value.stage);
        // Stages without a percentage, such as the opening "Cloning into" line, take part in the
        // order but not in the progress check.
        if (!value.percent) continue;
        EXPECT_GE(*value.percent, lastPercent[value.stage]) << value.stage;
        lastPercent[value.stage] = *value.percent;
    }
    // A stage that is absent gets the list's size as its position. That is why the position of
    // "Receiving objects" is first checked to be below the size; "Counting objects" coming before
    // it then shows that both are present.
    const auto position = [&](const std::string& stage) {
        return std::find(stageOrder.begin(), stageOrder.end(), stage) - stageOrder.begin();
    };
    ASSERT_EQ(lastPercent["Receiving objects"], 100);
    EXPECT_LT(position("Receiving objects"), static_cast<std::ptrdiff_t>(stageOrder.size()));
    EXPECT_LT(position("Counting objects"), position("Receiving objects"));
    // Searches from the back for the last report of the stage. The check for 100 percent above
    // guarantees that there is one, so the iterator can be dereferenced.
    const auto received = std::find_if(values.rbegin(), values.rend(),
                                       [](const CloneProgress& v) { return v.stage == "Receiving objects"; });
    EXPECT_EQ(received->completed, received->total);
    EXPECT_TRUE(fs::exists(fixture.root() / "copy" / "file29.txt"));
}

TEST(GitRepositoryRemotesTest, CloneFailuresFinishTheStreamWithAClearError) {
    GitFixture fixture;
    fixture.commitFile("f.txt", "one\n", "first");
    const fs::path bare = fixture.addBareOrigin();
    fixture.gitOK({"push", "-q", "origin", "main"});
    // git refuses to clone into a folder that already has content. The file in it must survive the
    // attempt.
    fs::create_directories(fixture.root() / "taken");
    std::ofstream(fixture.root() / "taken" / "keep.txt") << "mine\n";

    struct Failure { std::vector<std::string> stages; std::string message; };
    // Reads a stream until it throws, keeping the stages delivered before the error and the
    // error's text.
    const auto failureOf = [](AsyncStream<CloneProgress> stream) {
        Failure failure;
        try {
            while (auto value = stream.next()) failure.stages.push_back(value->stage);
            ADD_FAILURE() << "the clone finished without an error";
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), GitError::Case::cloneFailed);
            failure.message = error.what();
        }
        return failure;
    };
    const Failure missing =
        failureOf(GitRepository::clone("file://" + (fixture.root() / "missing.git").string(), fixture.root() / "a"));
    EXPECT_NE(missing.message.find("does not appear to be a git repository"), std::string::npos) << missing.message;
    // Equal to its trimmed self, so the message has no whitespace or newline at either end.
    EXPECT_EQ(missing.message, trimmed(missing.message));
    // What git printed before it gave up is still delivered, the error after it.
    ASSERT_FALSE(missing.stages.empty());
    EXPECT_EQ(missing.stages.front().rfind("Cloning into", 0), 0u);
    // A failed clone leaves no destination folder behind.
    EXPECT_FALSE(fs::exists(fixture.root() / "a"));

    const Failure taken = failureOf(GitRepository::clone(bare.string(), fixture.root() / "taken"));
    EXPECT_NE(taken.message.find("already exists and is not an empty directory"), std::string::npos) << taken.message;
    // Counts the entries in the folder: the one file from before, and nothing added by git.
    EXPECT_EQ(std::distance(fs::directory_iterator(fixture.root() / "taken"), fs::directory_iterator()), 1);

    // A git that cannot be found ends the stream with the runner's own error.
    auto stream = GitRepository::clone(bare.string(), fixture.root() / "b", base::CancellationToken::none(), CommandRunner::GitLookup{{}, ""});
    try {
        // The error comes out of next(), not out of the call to clone, which stands outside the
        // try block.
        EXPECT_EQ(stream.next(), std::nullopt);
        ADD_FAILURE() << "no error";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::gitNotFound);
    }
}

// git runs in the destination's parent folder, so a relative destination
// must not be resolved a second time from there.
TEST(GitRepositoryRemotesTest, CloneResolvesARelativeDestinationFromTheCurrentFolder) {
    GitFixture fixture;
    fixture.commitFile("f.txt", "one\n", "first");
    const fs::path bare = fixture.addBareOrigin();
    fixture.gitOK({"push", "-q", "origin", "main"});
    fs::create_directories(fixture.root() / "sub");
    // The current folder belongs to the whole process, so it is kept here and put back once the
    // clone is done.
    const fs::path previous = fs::current_path();
    fs::current_path(fixture.root());

    auto stream = GitRepository::clone(bare.string(), "sub/copy");
    // The stream is read to its end before the folder is restored, so the relative path is not
    // looked up after the current folder has changed back.
    while (stream.next()) {
    }
    fs::current_path(previous);
    EXPECT_TRUE(fs::exists(fixture.root() / "sub" / "copy" / "f.txt"));
    // git runs in root/sub, the destination's parent. Resolving "sub/copy" again from there would
    // put the clone in root/sub/sub/copy.
    EXPECT_FALSE(fs::exists(fixture.root() / "sub" / "sub"));
}

TEST(GitRepositoryRemotesTest, RepoNameTakesTheLastPathPiece) {
    // Surrounding whitespace, trailing slashes and a final ".git" are dropped before the last
    // piece is taken, so "group/sub/project/" gives "project". Text with nothing left gives no
    // name, while slashes alone come back unchanged.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"  https://github.com/owner/repo.git\t", "repo"},
        {"git@github.com:owner/repo.git", "repo"},
        {"https://example.com/group/sub/project/", "project"},
        {"", std::nullopt},
        {".git", std::nullopt},
        {"///", "///"},
    };
    for (const auto& [text, name] : cases) EXPECT_EQ(GitRepository::repoName(text), name) << text;
}

// Cancelling a network operation or a clone kills git at once, whatever the
// network does; the operation ends with base::CancellationError.
TEST(GitRepositoryRemotesTest, NetworkOperationsAndClonesStopWhenCancelled) {
    GitFixture fixture;
    // The script writes its process id to a file beside itself, then exec replaces the shell with
    // sleep under the same id. The recorded id is therefore that of the process which has to be
    // gone after cancelling.
    const fs::path git =
        kelvane::testing::writeStandInGit(fixture.root() / "bin" / "git", "echo $$ > \"$0.pid\"; exec sleep 60");
    const fs::path pidFile = git.string() + ".pid";
    const CommandRunner::GitLookup lookup{{git}, ""};
    auto runner = std::make_shared<CommandRunner>(fixture.repo(), lookup);
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>(), runner, runner);

    const auto stopsWhenCancelled = [&](const char* name, const std::function<void(const base::CancellationToken&)>& operation) {
        SCOPED_TRACE(name);
        // Removes the id left by the previous operation, which the wait below would otherwise take
        // for the new process.
        fs::remove(pidFile);
        base::CancellationToken token;
        auto running = std::async(std::launch::async, [&] {
            try {
                operation(token);
                return false;
            } catch (const base::CancellationError&) {
                return true;
            }
        });
        std::string pid;
        // Waits up to 1000 times 10 ms, about ten seconds, for the id file. The newline is written
        // last, so seeing it means the number is complete; a file that does not exist yet reads as
        // empty.
        for (int i = 0; i < 1000 && (pid.empty() || pid.back() != '\n'); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream in(pidFile);
            pid.assign(std::istreambuf_iterator<char>(in), {});
        }
        ASSERT_FALSE(pid.empty());
        token.cancel();
        // The limit of 20 seconds is well below the script's 60-second sleep, so ending in time
        // means the process was stopped and did not simply run out.
        if (running.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "git was not stopped";
            std::_Exit(1);
        }
        EXPECT_TRUE(running.get());
        // Signal 0 sends nothing and only asks whether the process exists. The call also succeeds
        // for a child that has ended but was not waited for, so this checks that git was reaped as
        // well.
        EXPECT_NE(::kill(std::stoi(pid), 0), 0) << "git is still there";
    };
    stopsWhenCancelled("push", [&](const base::CancellationToken& t) { repo.push("origin", "main", false, false, t); });
    stopsWhenCancelled("fetch", [&](const base::CancellationToken& t) { repo.fetch("origin", false, t); });
    stopsWhenCancelled("pull", [&](const base::CancellationToken& t) { repo.pull("origin", "main", t); });
    stopsWhenCancelled("clone", [&](const base::CancellationToken& t) {
        // The lookup points at the script, so the address is never contacted. The cancellation has
        // to surface from reading the stream.
        auto stream = GitRepository::clone("https://example.invalid/x.git", fixture.root() / "copy", t, lookup);
        while (stream.next()) {
        }
    });
}

// One commit on main, which tracks main of an origin that never answers.
void trackSilentOrigin(GitFixture& fixture, const SilentRemote& remote) {
    fixture.commitFile("f.txt", "one\n", "first");
    fixture.gitOK({"remote", "add", "origin", remote.url()});
    // The upstream is written straight into the configuration, because a push that sets it would
    // itself wait on the silent remote.
    fixture.gitOK({"config", "branch.main.remote", "origin"});
    fixture.gitOK({"config", "branch.main.merge", "refs/heads/main"});
}

// A remote that accepts and never answers: runs give up after the runner's
// stall bound, cancelled ones at once, and nothing they started stays
// connected to it.
TEST(GitRepositoryRemotesTest, RunsOnASilentRemoteEndAfterTheStallBound) {
    GitFixture fixture;
    SilentRemote remote;
    trackSilentOrigin(fixture, remote);
    fixture.gitOK({"tag", "v1"});
    // The last argument is the stall bound. One second keeps six runs in a row far inside the
    // 60-second limit below.
    auto runner = std::make_shared<CommandRunner>(fixture.repo(), CommandRunner::GitLookup::standard(),
                                                  std::chrono::seconds(1));
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>(), runner, runner);

    auto attempts = std::async(std::launch::async, [&] {
        std::vector<std::optional<GitError::Case>> kinds;
        kinds.push_back(errorOf([&] { repo.fetch(std::nullopt, true); }));
        kinds.push_back(errorOf([&] { repo.fetchUnattended(std::nullopt, true); }));
        kinds.push_back(errorOf([&] { repo.pull(std::nullopt, std::nullopt); }));
        kinds.push_back(errorOf([&] { repo.push("origin", "main", false, false); }));
        kinds.push_back(errorOf([&] { repo.pushTag("v1", "origin", false); }));
        // The tag lookup runs unseen: a silent remote leaves it without names.
        kinds.push_back(errorOf([&] { EXPECT_TRUE(repo.getRemoteTagNames("origin").empty()); }));
        return kinds;
    });
    if (attempts.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "a run on a silent remote did not end";
        std::_Exit(1);
    }
    using C = GitError::Case;
    // The five reported operations end as remoteStalled, in the order they were started. The tag
    // lookup is the last entry and reports no error at all.
    EXPECT_EQ(attempts.get(), (std::vector<std::optional<C>>{C::remoteStalled, C::remoteStalled, C::remoteStalled,
                                                              C::remoteStalled, C::remoteStalled, std::nullopt}));
    // Six operations, each of which had to open at least one connection, so none of them failed
    // before reaching the remote.
    EXPECT_GE(remote.accepted(), 6);
    // A helper process may take a moment to go after git has ended, so the count of open
    // connections is polled and not read once.
    EXPECT_TRUE(SilentRemote::waitUntil([&] { return remote.open() == 0; }, std::chrono::seconds(10)));
}

TEST(GitRepositoryRemotesTest, ACancelledRemoteRunLeavesNothingConnected) {
    GitFixture fixture;
    SilentRemote remote;
    trackSilentOrigin(fixture, remote);
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());

    base::CancellationToken token;
    auto lookup = std::async(std::launch::async, [&] {
        try {
            repo.getRemoteTagNames("origin", token);
            return false;
        } catch (const base::CancellationError&) {
            return true;
        }
    });
    // Cancels only after the connection is open. Earlier than that, git might not have connected
    // yet and the check for leftovers would show nothing.
    ASSERT_TRUE(SilentRemote::waitUntil([&] { return remote.open() == 1; }, std::chrono::seconds(20)));
    token.cancel();
    ASSERT_EQ(lookup.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(lookup.get());
    // The connection is git's remote helper's, not git's own: it ends with git.
    EXPECT_TRUE(SilentRemote::waitUntil([&] { return remote.open() == 0; }, std::chrono::seconds(5)));
}

// A pull waits on the remote without the repository's write lock: staging
// beside it goes through at once.
TEST(GitRepositoryRemotesTest, APullWaitingOnTheRemoteHoldsUpNoStaging) {
    GitFixture fixture;
    SilentRemote remote;
    trackSilentOrigin(fixture, remote);
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());

    base::CancellationToken token;
    auto pulling = std::async(std::launch::async, [&] { return errorOf([&] { repo.pull(std::nullopt, std::nullopt, token); }); });
    // The pull has to be waiting on the remote before staging starts; otherwise the two would not
    // overlap.
    ASSERT_TRUE(SilentRemote::waitUntil([&] { return remote.open() == 1; }, std::chrono::seconds(20)));
    fixture.write("g.txt", "new\n");
    auto staging = std::async(std::launch::async, [&] { repo.stageFile("g.txt"); });
    // Judged before the pull is cancelled. Once the pull has ended, staging that had been held up
    // would go through and hide the wait.
    EXPECT_EQ(staging.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "staging waited for the pull";
    token.cancel();
    ASSERT_EQ(pulling.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // Passes on an exception thrown while staging, which the wait above does not show.
    staging.get();
    EXPECT_EQ(fixture.gitOK({"diff", "--cached", "--name-only"}), "g.txt\n");
}

// Threads nobody waits for are cancelled and joined with their owner.
TEST(BackgroundThreadsTest, DestructionCancelsAndJoinsWhatStillRuns) {
    // Declared outside the inner scope so it outlives the threads that write to it.
    std::atomic<int> ended{0};
    {
        BackgroundThreads threads;
        for (int i = 0; i < 3; ++i) {
            threads.start(base::CancellationToken::none(), [&](const base::CancellationToken& token) {
                while (!token.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++ended;
            });
        }
        // This thread must end on its caller's token alone, while the other three, started without
        // one, keep running until their owner is destroyed.
        base::CancellationToken caller;
        threads.start(caller, [&](const base::CancellationToken& token) {
            while (!token.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ended += 10;
        });
        caller.cancel();
        while (ended.load() < 10) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Three threads adding 1 and one adding 10. The full 13 is certain only if the destructor both
    // cancelled the remaining threads and waited for them to finish.
    EXPECT_EQ(ended.load(), 13);
}

// A name git would read as an option is refused before the operation is
// announced: no start event without its end, and git never runs.
TEST(GitRepositoryRemotesTest, RefusedNamesFailBeforeAnyStartEvent) {
    auto runner = std::make_shared<ScriptedGitRunner>();
    GitRepository repo("/nonexistent", std::make_shared<ObjectCache>(), runner, runner);
    auto events = repo.events();
    // Puts an option in the place of a remote, a branch or a commit. "origin/--delete" looks
    // harmless as a whole, but turns into "--delete" once the remote's name is cut off, so the
    // check has to look at the shortened name too.
    const std::vector<std::pair<const char*, std::function<void()>>> operations{
        {"push", [&] { repo.push("--receive-pack=x", "main", false, false); }},
        {"fetch", [&] { repo.fetch("--upload-pack=x", false); }},
        {"pull", [&] { repo.pull("origin", "--rebase"); }},
        {"deleteRemoteBranch", [&] { repo.deleteRemoteBranch("origin/--delete", std::nullopt); }},
        {"merge", [&] { repo.merge("--abort", false); }},
        {"rebase", [&] { repo.rebase(std::nullopt, "--root"); }},
        {"cherryPick", [&] { repo.cherryPick("--quit"); }},
        {"revert", [&] { repo.revertCommit("--quit"); }},
        {"reset", [&] { repo.reset("--merge", ResetMode::hard); }},
    };
    for (const auto& [name, operation] : operations) {
        EXPECT_EQ(errorOf(operation), GitError::Case::invalidName) << name;
    }
    EXPECT_EQ(drainEventNames(events), Names{});
    // The count of runs shows that the refusal comes before git is called, not from git's own
    // complaint.
    EXPECT_EQ(runner->runCount(), 0);
}

// Remote work nobody started, against an ssh origin that turns everyone away
// (an ssh stand-in that, like OpenSSH, runs the prompt program unless told
// not to): ssh runs in batch mode under the user's configured command, no
// prompt program starts, and the failure names git's reason.
TEST(GitRepositoryRemotesTest, UnattendedRemoteWorkRunsSshInBatchModeAndStartsNoPromptProgram) {
    namespace fs = std::filesystem;
    GitFixture fixture;
    fixture.commitFile("f.txt", "one\n", "first");
    const fs::path bin = fixture.root() / "bin";
    fs::create_directories(bin);
    const fs::path sshLog = fixture.root() / "ssh.log";
    const fs::path promptLog = fixture.root() / "prompts.log";
    const fs::path ssh = bin / "ssh";
    const fs::path prompt = bin / "askpass";
    // The script logs its arguments and whether SSH_ASKPASS_REQUIRE is set, writing "unset" when
    // it is not. It starts the prompt program only without BatchMode=yes and when the variable is
    // not "never", then fails with ssh's message and exit code 255.
    std::ofstream(ssh) << "#!/bin/sh\n"
                       << "echo \"args: $*\" >> '" << sshLog.string() << "'\n"
                       << "echo \"require: ${SSH_ASKPASS_REQUIRE-unset}\" >> '" << sshLog.string() << "'\n"
                       << "case \" $* \" in *\" BatchMode=yes \"*) ;; *)\n"
                       << "  if [ -n \"$SSH_ASKPASS\" ] && [ \"$SSH_ASKPASS_REQUIRE\" != never ]; then\n"
                       << "    \"$SSH_ASKPASS\" 'Enter passphrase' </dev/null; fi;;\n"
                       << "esac\n"
                       << "echo 'git@example.invalid: Permission denied (publickey).' >&2\n"
                       << "exit 255\n";
    // Records the question and fails without an answer, so the log file exists only if a prompt
    // was started.
    std::ofstream(prompt) << "#!/bin/sh\necho \"$*\" >> '" << promptLog.string() << "'\nexit 1\n";
    fs::permissions(ssh, fs::perms::owner_all);
    fs::permissions(prompt, fs::perms::owner_all);
    // The user's own setting: one in the repository's would skip the work.
    fixture.gitOK({"config", "--global", "core.sshCommand", ssh.string()});
    fixture.gitOK({"remote", "add", "origin", "ssh://git@example.invalid/owner/repo.git"});
    // Set in this process so that git and the ssh script inherit them. Both name the prompt
    // program, which makes a prompt possible in the first place.
    setenv("SSH_ASKPASS", prompt.c_str(), 1);
    setenv("GIT_ASKPASS", prompt.c_str(), 1);
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());

    // Joins the error's case name and its text, so one string comparison covers both the kind and
    // the wording.
    auto messageOf = [](const std::function<void()>& body) -> std::string {
        try {
            body();
        } catch (const GitError& error) {
            return std::string(caseName(error.kind())) + ": " + error.what();
        }
        return "no error";
    };
    auto attempts = std::async(std::launch::async, [&] {
        return std::vector<std::string>{
            messageOf([&] { repo.fetchUnattended(std::nullopt, true); }),
            messageOf([&] { repo.getRemoteTagNames("origin"); }),
        };
    });
    if (attempts.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "background remote work is waiting for input";
        std::_Exit(1);
    }
    const std::string refused =
        "authenticationFailed: git could not authenticate with origin: "
        "git@example.invalid: Permission denied (publickey).";
    EXPECT_EQ(attempts.get(), (std::vector<std::string>{refused, refused}));
    std::ifstream unattendedRuns(sshLog);
    // Read before the user's own fetch, which appends its differently started run to the same log.
    const std::string unattendedLog((std::istreambuf_iterator<char>(unattendedRuns)), {});
    EXPECT_NE(unattendedLog.find("-o BatchMode=yes"), std::string::npos) << unattendedLog;
    // The script writes "require: unset" when the variable is missing, so the absence of that line
    // means each of the unattended runs had it set.
    EXPECT_EQ(unattendedLog.find("require: unset"), std::string::npos) << unattendedLog;
    EXPECT_FALSE(fs::exists(promptLog));

    // The user's own fetch runs the user's ssh as it is, prompts included.
    EXPECT_EQ(messageOf([&] { repo.fetch(std::nullopt, true); }), refused);
    // The same script does start the prompt here, which shows that its silence during the
    // unattended runs came from how they were started.
    EXPECT_TRUE(fs::exists(promptLog));
    // Takes the prompt program out of the environment again, so git runs in later tests do not
    // inherit it.
    unsetenv("SSH_ASKPASS");
    unsetenv("GIT_ASKPASS");
}

// A folder someone else prepared must not run code because it was opened:
// where the repository's own settings or hooks name a program that a fetch or
// a listing of origin's refs would start, the work nobody asked for is
// skipped, and the user's own fetch runs as git would.
TEST(GitRepositoryRemotesTest, UnattendedWorkRunsNoProgramTheRepositoryNames) {
    UnauthorizedHttpServer demandsCredentials;
    const std::string refusing =
        "http://127.0.0.1:" + std::to_string(demandsCredentials.port()) + "/owner/repo.git";
    // One way for a repository to name a program. The setup is given the path of a marker script
    // and arranges for an ordinary fetch to start it.
    struct Case {
        const char* name;
        // Names the marker in the repository's settings (or hooks).
        std::function<void(Remote&, const std::string& marker)> name_it;
    };
    const Case cases[] = {
        {"upload-pack", [](Remote& r, const std::string& m) { r.fixture.gitOK({"config", "remote.origin.uploadpack", m}); }},
        {"ext transport",
         [](Remote& r, const std::string& m) {
             // git does not allow the ext transport unless it is configured. With it allowed, the
             // address itself is a command line to run.
             r.fixture.gitOK({"config", "protocol.ext.allow", "always"});
             r.fixture.gitOK({"remote", "set-url", "origin", "ext::" + m});
         }},
        {"ssh command",
         [](Remote& r, const std::string& m) {
             r.fixture.gitOK({"config", "core.sshCommand", m});
             r.fixture.gitOK({"remote", "set-url", "origin", "ssh://git@example.invalid/owner/repo.git"});
         }},
        {"credential helper, in an included file",
         [&](Remote& r, const std::string& m) {
             // The setting sits in a separate file that the repository's configuration merely
             // includes, so looking at .git/config alone would not find it.
             std::ofstream(r.fixture.root() / "more.cfg") << "[credential]\n\thelper = " << m << "\n";
             r.fixture.gitOK({"config", "include.path", (r.fixture.root() / "more.cfg").string()});
             // git turns to a credential helper only when a server asks for credentials, hence the
             // address of the server that does.
             r.fixture.gitOK({"remote", "set-url", "origin", refusing});
         }},
        {"reference-transaction hook",
         [](Remote& r, const std::string& m) {
             // git runs this hook when refs are updated, so a fetch starts it only if there is
             // something new to record.
             const fs::path hook = r.fixture.repo() / ".git" / "hooks" / "reference-transaction";
             std::ofstream(hook) << "#!/bin/sh\nexec '" << m << "'\n";
             fs::permissions(hook, fs::perms::owner_all, fs::perm_options::add);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Remote r;
        // Gives origin a commit this repository lacks, so the fetch has a ref to move and the hook
        // case can take effect.
        r.commitElsewhere("x.txt", "x\n");
        const fs::path ran = r.fixture.root() / "ran";
        const fs::path marker = r.fixture.root() / "marker";
        // Leaves a file behind when it runs, which is the only trace the checks below look for.
        std::ofstream(marker) << "#!/bin/sh\necho ran >> '" << ran.string() << "'\nexit 1\n";
        fs::permissions(marker, fs::perms::owner_all);
        c.name_it(r, marker.string());

        // Skipped work counts as success: no error for the fetch, and an empty set of names for
        // the tag lookup.
        EXPECT_EQ(errorOf([&] { r.repo->fetchUnattended(std::nullopt, true); }), std::nullopt);
        EXPECT_EQ(r.repo->getRemoteTagNames("origin"), std::unordered_set<std::string>{});
        EXPECT_FALSE(fs::exists(ran));

        // The user's fetch runs what git runs, failing or not.
        errorOf([&] { r.repo->fetch(std::nullopt, true); });
        EXPECT_TRUE(fs::exists(ran));
    }
}

}  // namespace git_repository_remotes_tests
