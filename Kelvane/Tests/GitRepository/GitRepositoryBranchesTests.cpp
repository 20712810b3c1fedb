/*
 * Exercises listing, comparing, switching and deleting branches, nearly always against a real git
 * repository built by a fixture. A test prepares the repository with plain git commands, calls the
 * repository object, then checks three things: what git now says, which cache entries were
 * dropped, and which events came out. The event stream is opened before the calls under test,
 * because it reports only what happens after it was opened. Refused operations must leave the
 * branches as they were and publish nothing. The last test replaces git with scripted answers to
 * force a failure in one of two reads.
 */
#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/GitCommand/GitError.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitErrorCapture.h"
#include "Support/GitFixture.h"
#include "Support/RemoteScenario.h"
#include "Support/ScriptedGitRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace git_repository_branches_tests {

using namespace kelvane;
using kelvane::testing::errorOf;
using kelvane::testing::drainEventNames;
using kelvane::testing::GitFixture;
using kelvane::testing::ScriptedGitRunner;

namespace {

using Names = std::vector<std::string>;

// Sorted, so the comparisons do not depend on the order in which refs are listed.
std::vector<std::string> namesOf(const std::vector<GitRef>& refs) {
    std::vector<std::string> names;
    for (const GitRef& ref : refs) names.push_back(ref.name);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(GitRepositoryBranchesTest, ListsLocalAndRemoteBranchesAndTheCurrentOne) {
    GitFixture fixture;
    fixture.commitFile("f.txt", "one\n", "first");
    // Pushed before "feature/x" is created, which is why the remote list below holds main alone.
    fixture.pushToBareOrigin();
    fixture.gitOK({"branch", "feature/x"});
    fixture.gitOK({"tag", "v1"});
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());

    Branches branches = repo.getBranches();
    EXPECT_EQ(namesOf(branches.local), (Names{"feature/x", "main"}));
    EXPECT_EQ(namesOf(branches.remote), (Names{"origin/main"}));
    EXPECT_EQ(branches.current, "main");

    // Tags alone make no branches; a detached HEAD has no current branch.
    fixture.gitOK({"checkout", "-q", "--detach"});
    // git refuses to delete the branch that is checked out, so HEAD had to be detached first. The
    // tag v1 stays behind as the one kind of ref that must not show up as a branch.
    fixture.gitOK({"branch", "-q", "-D", "main", "feature/x"});
    fixture.gitOK({"branch", "-q", "-r", "-d", "origin/main"});
    // Comes with an empty cache of its own, so the answer is read from git and not from what the
    // first object has stored.
    GitRepository fresh(fixture.repo(), std::make_shared<ObjectCache>());
    EXPECT_EQ(fresh.getBranches(), (Branches{{}, {}, std::nullopt}));
}

TEST(GitRepositoryBranchesTest, ReadsUpstreamsAndCountsAndGivesNeutralAnswersWhenGitFails) {
    GitFixture fixture;
    fixture.commitFile("f.txt", "one\n", "first");
    fixture.pushToBareOrigin();
    fixture.gitOK({"branch", "loose"});
    // "loose" stays at the first commit, as does origin/main, while main moves on by two. That
    // gives 2 ahead and 0 behind for main against origin/main, and the reverse, 0 and 2, for
    // "loose" against main.
    fixture.commitFile("f.txt", "two\n", "second");
    fixture.commitFile("f.txt", "three\n", "third");
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());

    EXPECT_EQ(repo.getUpstream(std::nullopt), (Upstream{"origin", "main"}));
    EXPECT_EQ(repo.getUpstream("main"), (Upstream{"origin", "main"}));
    EXPECT_EQ(repo.getUpstream("loose"), std::nullopt);
    EXPECT_EQ(repo.getUpstream("no-such-branch"), std::nullopt);
    EXPECT_EQ(repo.getAheadBehind("main", "origin/main"), (AheadBehind{2, 0}));
    EXPECT_EQ(repo.getAheadBehind("loose", "main"), (AheadBehind{0, 2}));
    // An unknown ref gives zero counts rather than an error, so a caller cannot tell it from two
    // equal branches by this answer alone.
    EXPECT_EQ(repo.getAheadBehind("main", "no-such-ref"), (AheadBehind{0, 0}));
    const auto state = repo.getBranchSyncState();
    EXPECT_EQ(state.size(), 1u);
    // "loose" has no upstream and therefore no entry; the map holds only branches that can be
    // compared with one.
    EXPECT_EQ(state.at("main"), (BranchSyncState{{"origin", "main"}, {2, 0}}));

    GitFixture outside(false);
    GitRepository notARepository(outside.repo(), std::make_shared<ObjectCache>());
    EXPECT_TRUE(notARepository.getBranchSyncState().empty());
}

TEST(GitRepositoryBranchesTest, CheckoutRefusesAnyChangeButANewBranchTakesThemAlong) {
    GitFixture fixture;
    fixture.commitFile("f.txt", "one\n", "first");
    fixture.gitOK({"branch", "other"});
    // Both branches track f.txt with different text, so the file's content shows which one is
    // checked out.
    const std::string mainHead = fixture.head();
    fixture.gitOK({"checkout", "-q", "other"});
    fixture.commitFile("f.txt", "other\n", "on other");
    fixture.gitOK({"checkout", "-q", "main"});
    auto cache = std::make_shared<ObjectCache>();
    GitRepository repo(fixture.repo(), cache);
    auto events = repo.events();

    // One way to dirty the working tree, paired with the step that undoes it. The cleaning must be
    // complete, or the next case would be refused because of leftovers. That is why the staged
    // case needs a hard reset: restoring the file from the index would bring the staged text back.
    struct Dirt { const char* what; std::function<void()> make; std::function<void()> clean; };
    const std::vector<Dirt> dirt{
        {"untracked", [&] { fixture.write("new.txt", "x\n"); }, [&] { std::filesystem::remove(fixture.repo() / "new.txt"); }},
        {"modified", [&] { fixture.write("f.txt", "edited\n"); }, [&] { fixture.gitOK({"checkout", "--", "f.txt"}); }},
        {"staged", [&] { fixture.write("f.txt", "staged\n"); fixture.gitOK({"add", "f.txt"}); },
         [&] { fixture.gitOK({"reset", "-q", "--hard"}); }},
    };
    for (const Dirt& d : dirt) {
        d.make();
        // Read after the change was made, so the comparison proves that a refused checkout keeps
        // the user's edit.
        const std::string before = fixture.read("f.txt");
        EXPECT_EQ(errorOf([&] { repo.checkoutBranch("other", false); }), GitError::Case::uncommittedChanges) << d.what;
        EXPECT_EQ(fixture.head(), mainHead) << d.what;
        EXPECT_EQ(fixture.read("f.txt"), before) << d.what;
        d.clean();
    }
    EXPECT_EQ(drainEventNames(events), Names{});

    // A new branch is created without looking at the working tree.
    fixture.write("new.txt", "x\n");
    // Planted by hand, so that its absence afterwards shows the checkout removed it.
    cache->set(CacheKey::head(), std::string("stale"));
    repo.checkoutBranch("topic", true);
    EXPECT_FALSE(cache->contains(CacheKey::head()));
    EXPECT_EQ(fixture.gitOK({"symbolic-ref", "--short", "HEAD"}), "topic\n");
    EXPECT_TRUE(fixture.exists("new.txt"));
    std::filesystem::remove(fixture.repo() / "new.txt");

    // Reads the refs first, so that there is a cached entry for the checkout to drop.
    repo.getRefs();
    repo.checkoutBranch("other", false);
    EXPECT_EQ(fixture.read("f.txt"), "other\n");
    EXPECT_NE(fixture.head(), mainHead);
    EXPECT_FALSE(cache->contains(CacheKey::refs()));

    EXPECT_EQ(errorOf([&] { repo.checkoutBranch("no-such-branch", false); }), GitError::Case::checkoutFailed);
    // A file of that name is not a branch: nothing is restored, no switch reported.
    EXPECT_EQ(errorOf([&] { repo.checkoutBranch("f.txt", false); }), GitError::Case::checkoutFailed);
    // Asking for a new branch under a name already taken fails; it does not fall back to switching
    // to the existing one.
    EXPECT_EQ(errorOf([&] { repo.checkoutBranch("other", true); }), GitError::Case::checkoutFailed);
    std::vector<std::string> changed;
    while (auto event = events.tryNext()) changed.push_back(event->as<GitEvent::BranchChanged>()->name);
    // Two successful switches, two events. The three failed calls that came after them added
    // nothing to the stream.
    EXPECT_EQ(changed, (Names{"topic", "other"}));
}

TEST(GitRepositoryBranchesTest, DeleteKeepsTheCurrentAndProtectedBranches) {
    GitFixture fixture;
    fixture.commitFile("f.txt", "one\n", "first");
    // "Main", "merged" and "develop" sit on main's commit and so count as merged. "unmerged" gets
    // a commit of its own below, which makes git refuse to delete it without force.
    for (const char* name : {"develop", "Main", "merged", "unmerged"}) fixture.gitOK({"branch", name});
    fixture.gitOK({"checkout", "-q", "unmerged"});
    fixture.commitFile("f.txt", "two\n", "only here");
    fixture.gitOK({"checkout", "-q", "main"});
    auto cache = std::make_shared<ObjectCache>();
    GitRepository repo(fixture.repo(), cache);
    auto events = repo.events();

    // The current-branch rule wins over the protected list.
    EXPECT_EQ(errorOf([&] { repo.deleteBranch("main", true); }), GitError::Case::cannotDeleteCurrentBranch);
    // Caught by hand because the error's value, the branch name, is checked as well as its kind.
    // FAIL is reached only if nothing was thrown.
    try {
        repo.deleteBranch("develop", true);
        FAIL();
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::cannotDeleteProtectedBranch);
        EXPECT_EQ(error.value(), "develop");
    }
    EXPECT_EQ(errorOf([&] { repo.deleteBranch("unmerged", false); }), GitError::Case::deleteBranchFailed);
    // Asks git directly: exit code 0 means the ref still exists, so the refusals above really left
    // both branches in place.
    EXPECT_EQ(fixture.git({"rev-parse", "--verify", "-q", "refs/heads/develop"}).exitCode, 0);
    EXPECT_EQ(fixture.git({"rev-parse", "--verify", "-q", "refs/heads/unmerged"}).exitCode, 0);
    EXPECT_EQ(drainEventNames(events), Names{});

    // "Main" can be deleted while main is both current and protected, so names are compared with
    // case. The refs are read again in each round to give every deletion a cached entry to drop.
    for (const char* name : {"Main", "merged"}) {
        repo.getRefs();
        repo.deleteBranch(name, false);
        EXPECT_FALSE(cache->contains(CacheKey::refs()));
    }
    repo.deleteBranch("unmerged", true);
    std::vector<std::string> deleted;
    while (auto event = events.tryNext()) deleted.push_back(event->as<GitEvent::BranchDeleted>()->name);
    EXPECT_EQ(deleted, (Names{"Main", "merged", "unmerged"}));
    EXPECT_EQ(namesOf(repo.getBranches().local), (Names{"develop", "main"}));
}

TEST(GitRepositoryBranchesTest, RefsErrorWinsOverTheCurrentBranchRead) {
    // Only the ref listing fails; the read of the current branch would succeed. The listing's
    // error must reach the caller instead of a result with a current branch and empty lists. The
    // path need not exist, since the answers come from the script.
    auto runner = std::make_shared<ScriptedGitRunner>();
    runner->fail("showRef", std::make_exception_ptr(GitError::gitNotFound()));
    runner->respond("symbolicRef", CommandResult("refs/heads/main\n", "", 0));
    GitRepository repo("/nonexistent", std::make_shared<ObjectCache>(), runner, runner);
    EXPECT_EQ(errorOf([&] { repo.getBranches(); }), GitError::Case::gitNotFound);
}

}  // namespace git_repository_branches_tests
