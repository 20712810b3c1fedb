/*
 * Exercises tags in GitRepository: creating, deleting, restoring, moving, pushing and listing
 * them, along with how commits are resolved and when cached refs are dropped. Most tests use real
 * git through a fixture and check the result with plain git commands, while the last two feed
 * scripted output to test how failures and listings are read. Where a runner is passed in, its run
 * counts show whether an answer came from git or from the cache. Failed calls are expected to
 * throw a GitError of a given kind and to leave no event on the stream.
 */
#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/GitCommand/GitError.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitErrorCapture.h"
#include "Support/GitFixture.h"
#include "Support/RemoteScenario.h"
#include "Support/ScriptedGitRunner.h"
#include "Support/SimpleGitRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace git_repository_tags_tests {

using namespace kelvane;
using kelvane::testing::errorOf;
using kelvane::testing::cloneBeside;
using kelvane::testing::drainEventNames;
using kelvane::testing::GitFixture;
using kelvane::testing::gitOKIn;
using kelvane::testing::ScriptedGitRunner;
using kelvane::testing::SimpleGitRunner;

namespace {

using Names = std::vector<std::string>;
using NameSet = std::unordered_set<std::string>;

// Git ends its output with a newline, which would spoil a comparison with a bare hash: "tag\n"
// becomes "tag". Without a newline, find gives npos and substr returns the whole text.
std::string firstLine(std::string text) {
    return text.substr(0, text.find('\n'));
}

}  // namespace

TEST(GitRepositoryTagsTest, CreatesAndDeletesTagsAndDropsTheCachedRefs) {
    GitFixture fixture;
    const std::string first = fixture.commitFile("f.txt", "one\n", "first");
    fixture.commitFile("f.txt", "two\n", "second");
    // The same runner is passed for both arguments below, so its counts cover whatever the
    // repository runs through either.
    auto runner = std::make_shared<SimpleGitRunner>(fixture.repo());
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>(), runner, runner);
    auto events = repo.events();

    // Fills the refs cache, so that the counts below can tell a cached answer from a new read.
    repo.getRefs();
    repo.createTag("light", first, std::nullopt);
    repo.createTag("annotated", "HEAD", "Release notes");
    // Still the one read from above: creating tags drops the cached refs but does not read them
    // again by itself.
    EXPECT_EQ(runner->runCount("showRef"), 1);
    const RefsByCommit refs = repo.getRefs();
    // The second getRefs had to ask git, which proves that the cache was dropped. Otherwise the
    // count would still be 1.
    EXPECT_EQ(runner->runCount("showRef"), 2);
    ASSERT_TRUE(refs.contains(first));
    // The branch has moved on to the second commit, so the tag is the only ref at the first one
    // and front() is certain to be it.
    EXPECT_EQ(refs.find(first).front().toGitRef(), (GitRef{"light", first, RefType::tag}));
    // A lightweight tag is just a ref to the commit, while one with a message is an object of its
    // own, and cat-file tells them apart by type.
    EXPECT_EQ(firstLine(fixture.gitOK({"cat-file", "-t", "light"})), "commit");
    EXPECT_EQ(firstLine(fixture.gitOK({"cat-file", "-t", "annotated"})), "tag");

    EXPECT_EQ(errorOf([&] { repo.createTag("light", "HEAD", std::nullopt); }), GitError::Case::tagCreationFailed);
    repo.deleteTag("light");
    EXPECT_EQ(errorOf([&] { repo.deleteTag("light"); }), GitError::Case::tagDeletionFailed);
    repo.getRefs();
    // The successful deletion dropped the refs read before it, so this read goes to git again and
    // brings the count to 3.
    EXPECT_EQ(runner->runCount("showRef"), 3);
    // Five calls were made but two of them failed, so three events remain.
    EXPECT_EQ(drainEventNames(events), (Names{"tagCreated", "tagCreated", "tagDeleted"}));
}

TEST(GitRepositoryTagsTest, RestoredTagIsTheSameObjectAndRefusesToOverwrite) {
    GitFixture fixture;
    const std::string first = fixture.commitFile("f.txt", "one\n", "first");
    auto runner = std::make_shared<SimpleGitRunner>(fixture.repo());
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>(), runner, runner);
    repo.createTag("annotated", "HEAD", "Release notes");
    repo.createTag("light", "HEAD", std::nullopt);
    // Without peeling, rev-parse gives the hash of the tag object and not of the commit it points
    // to. That hash is what restoreTag needs later.
    const std::string annotatedObject = firstLine(fixture.gitOK({"rev-parse", "refs/tags/annotated"}));
    const std::string before = fixture.gitOK({"cat-file", "tag", "annotated"});

    EXPECT_EQ(repo.getTagObject("annotated"), annotatedObject);
    EXPECT_NE(annotatedObject, first);
    // A lightweight tag has no object of its own, so the answer is the commit itself.
    EXPECT_EQ(repo.getTagObject("light"), first);
    EXPECT_EQ(repo.getTagObject("missing"), std::nullopt);

    auto events = repo.events();
    repo.deleteTag("annotated");
    // Deleting a tag removes only the ref; its object stays in the repository until git prunes it.
    // Pointing a new ref at it brings back the same message, tagger and date.
    repo.restoreTag("annotated", annotatedObject);
    EXPECT_EQ(fixture.gitOK({"cat-file", "tag", "annotated"}), before);
    EXPECT_EQ(drainEventNames(events), (Names{"tagDeleted", "tagCreated"}));
    const RefsByCommit refs = repo.getRefs();
    ASSERT_TRUE(refs.contains(first));
    // The branch and both tags point at this commit, so the tag is searched for instead of taken
    // from the front. Its ref carries the commit hash, not the hash of the tag object.
    const auto atFirst = refs.find(first).toGitRefs();
    EXPECT_NE(std::find(atFirst.begin(), atFirst.end(), GitRef{"annotated", first, RefType::tag}), atFirst.end());

    // An existing tag is never overwritten, and a vanished object is refused.
    EXPECT_EQ(errorOf([&] { repo.restoreTag("light", annotatedObject); }), GitError::Case::tagCreationFailed);
    // The refused restore left the existing tag where it was.
    EXPECT_EQ(firstLine(fixture.gitOK({"rev-parse", "refs/tags/light"})), first);
    // Forty times "1" is a well-formed hash with no object behind it in this repository.
    EXPECT_EQ(errorOf([&] { repo.restoreTag("gone", std::string(40, '1')); }), GitError::Case::tagCreationFailed);
    EXPECT_FALSE(repo.getTagObject("gone"));
    EXPECT_EQ(drainEventNames(events), Names{});
}

TEST(GitRepositoryTagsTest, ResolvedCommitsAreReadPastTheCache) {
    GitFixture fixture;
    const std::string first = fixture.commitFile("f.txt", "one\n", "first");
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
    repo.createTag("annotated", "HEAD", "Notes");
    // Caches HEAD at the first commit, which the commit made below through the fixture leaves out
    // of date.
    EXPECT_EQ(repo.getHEAD(), first);

    const std::string second = fixture.commitFile("f.txt", "two\n", "outside the engine");
    EXPECT_EQ(repo.resolveCommit("HEAD"), second);
    EXPECT_EQ(repo.resolveCommit("refs/heads/main"), second);
    // An annotated tag is followed to its commit, so the result is the first commit and not the
    // tag object.
    EXPECT_EQ(repo.resolveCommit("annotated"), first);
    EXPECT_EQ(repo.resolveCommit("refs/heads/missing"), std::nullopt);
    // Git would read a name with leading dashes as an option. It is refused with an error, whereas
    // a ref that merely does not exist gives an empty result.
    EXPECT_EQ(errorOf([&] { repo.resolveCommit("--all"); }), GitError::Case::invalidName);
}

TEST(GitRepositoryTagsTest, RefsMovedByPlainGitAreSeenOnceTheCacheIsDropped) {
    GitFixture fixture;
    const std::string first = fixture.commitFile("f.txt", "one\n", "first");
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
    // This and the next two reads fill the caches for HEAD, refs and stashes, the three things
    // that the terminal then changes.
    ASSERT_EQ(repo.getHEAD(), first);
    ASSERT_TRUE(repo.getRefs().contains(first));
    ASSERT_TRUE(repo.getStashes().empty());

    // A terminal: a commit, a new branch and a stash, none through the engine.
    const std::string second = fixture.commitFile("f.txt", "two\n", "outside");
    fixture.gitOK({"branch", "side", first});
    // The stash needs a change to record, and the push returns the file to the committed text
    // without moving HEAD.
    fixture.write("f.txt", "dirty\n");
    fixture.gitOK({"stash", "push", "-q", "-m", "outside stash"});
    EXPECT_EQ(repo.getHEAD(), first) << "served from the cache until dropped";

    repo.dropCachedRefs();
    EXPECT_EQ(repo.getHEAD(), second);
    EXPECT_EQ(repo.getHEADBranch(), "main");
    const RefsByCommit refs = repo.getRefs();
    ASSERT_TRUE(refs.contains(second));
    // Main has moved to the second commit and the new branch sits on the first, so each commit has
    // one ref in front to compare.
    EXPECT_EQ(refs.find(second).front().toGitRef(), (GitRef{"main", second, RefType::localBranch}));
    ASSERT_TRUE(refs.contains(first));
    EXPECT_EQ(refs.find(first).front().toGitRef(), (GitRef{"side", first, RefType::localBranch}));
    ASSERT_EQ(repo.getStashes().size(), 1u);
    // Git puts the branch before the message, as in "On main: outside stash", so the text is
    // searched for and not compared whole.
    EXPECT_NE(repo.getStashes().front().message.find("outside stash"), std::string::npos);

    // Dropping again, with nothing cached, is harmless.
    repo.dropCachedRefs();
    repo.dropCachedRefs();
    EXPECT_EQ(repo.getHEAD(), second);
}

TEST(GitRepositoryTagsTest, MoveKeepsTheKindAndMessageOfTheTag) {
    GitFixture fixture;
    const std::string first = fixture.commitFile("f.txt", "one\n", "first");
    const std::string second = fixture.commitFile("f.txt", "two\n", "second");
    // The message is read from standard input because of "-F -". It has a body, so keeping just
    // the subject line on a move would be noticed.
    fixture.gitOK({"tag", "-a", "annotated", first, "-F", "-"}, "Release 1\n\nWith a body line.\n\n");
    fixture.gitOK({"tag", "light", first});
    auto runner = std::make_shared<SimpleGitRunner>(fixture.repo());
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>(), runner, runner);
    auto events = repo.events();

    repo.moveTag("annotated", second);
    repo.moveTag("light", "HEAD");
    EXPECT_EQ(firstLine(fixture.gitOK({"rev-parse", "annotated^{commit}"})), second);
    EXPECT_EQ(firstLine(fixture.gitOK({"cat-file", "-t", "annotated"})), "tag");
    // Git strips the surplus blank line when the tag is created, and its listing adds a newline
    // after the contents, which is why two end the text here.
    EXPECT_EQ(fixture.gitOK({"tag", "-l", "--format=%(contents)", "annotated"}), "Release 1\n\nWith a body line.\n\n");
    // The lightweight tag must not turn into a tag object on its way to the new commit.
    EXPECT_EQ(firstLine(fixture.gitOK({"cat-file", "-t", "light"})), "commit");
    EXPECT_EQ(firstLine(fixture.gitOK({"rev-parse", "light"})), second);

    std::vector<std::pair<std::string, std::string>> moved;
    while (auto event = events.tryNext()) moved.emplace_back(event->as<GitEvent::TagMoved>()->name, event->as<GitEvent::TagMoved>()->ref);
    // The event repeats the target as the caller gave it: "HEAD" stays "HEAD" and is not replaced
    // by the commit hash.
    EXPECT_EQ(moved, (std::vector<std::pair<std::string, std::string>>{{"annotated", second}, {"light", "HEAD"}}));

    // A missing tag fails before anything is moved, also when other tags live under its name.
    fixture.gitOK({"tag", "group/a", first});
    // With "group/a" and "group/b" in place, a git ref pattern for "group" can match both although
    // no tag has that exact name.
    fixture.gitOK({"tag", "-a", "group/b", first, "-m", "b"});
    for (const char* missing : {"missing", "group"}) {
        EXPECT_EQ(errorOf([&] { repo.moveTag(missing, "HEAD"); }), GitError::Case::tagMoveFailed) << missing;
    }
    // Just the two successful moves ran this command. The count is taken before the next call,
    // which has an existing tag and fails on its target.
    EXPECT_EQ(runner->runCount("moveTag"), 2);
    EXPECT_EQ(errorOf([&] { repo.moveTag("light", "no-such-commit"); }), GitError::Case::tagMoveFailed);
    EXPECT_EQ(drainEventNames(events), Names{});
}

// A moved tag is a new tag object: the old signature would no longer verify
// and would end up as text in the message.
TEST(GitRepositoryTagsTest, MovingASignedTagDropsTheSignatureAndKeepsTheMessage) {
    // Two signature formats with different marker lines, so recognising just one of them would
    // leave the other in the message.
    const std::vector<std::pair<std::string, std::string>> signatures{
        {"pgp", "-----BEGIN PGP SIGNATURE-----\n\niQEzBAABCAAdFiEE\n=abcd\n-----END PGP SIGNATURE-----\n"},
        {"ssh", "-----BEGIN SSH SIGNATURE-----\nU1NIU0lHAAAAAQ==\n-----END SSH SIGNATURE-----\n"},
    };
    GitFixture fixture;
    const std::string first = fixture.commitFile("f.txt", "one\n", "first");
    const std::string second = fixture.commitFile("f.txt", "two\n", "second");
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());

    for (const auto& [kind, signature] : signatures) {
        const std::string name = "signed-" + kind;
        // Builds the tag from raw text, which gives it a signature block without needing a key.
        // The blank line after the tagger ends the header, and the signature follows the message
        // directly.
        const std::string object = firstLine(fixture.gitOK(
            {"mktag"}, "object " + first + "\ntype commit\ntag " + name +
                           "\ntagger Test User <test@example.com> 1700000000 +0000\n\nVersion 2\n\nNotes.\n" + signature));
        // The step above only stores the object and prints its hash; this ref is what makes it a
        // tag that can be moved.
        fixture.gitOK({"update-ref", "refs/tags/" + name, object});

        repo.moveTag(name, second);
        const std::string moved = fixture.gitOK({"cat-file", "tag", name});
        // The leading blank line is the end of the header, so the match shows that the message
        // begins right there and kept both its paragraphs.
        EXPECT_NE(moved.find("\n\nVersion 2\n\nNotes.\n"), std::string::npos) << moved;
        EXPECT_EQ(moved.find("-----BEGIN"), std::string::npos) << moved;
        EXPECT_EQ(firstLine(fixture.gitOK({"rev-parse", name + "^{commit}"})), second);
    }
}

TEST(GitRepositoryTagsTest, PushesListsAndDeletesTagsOnTheRemote) {
    GitFixture fixture;
    const std::string first = fixture.commitFile("f.txt", "one\n", "first");
    // The origin is a bare repository, so it can accept pushes to its branches without a work tree
    // getting in the way.
    const std::filesystem::path bare = fixture.addBareOrigin();
    fixture.gitOK({"push", "-q", "origin", "main"});
    fixture.gitOK({"tag", "-a", "release-1.0", "-m", "release"});
    fixture.gitOK({"tag", "nightly"});
    auto cache = std::make_shared<ObjectCache>();
    GitRepository repo(fixture.repo(), cache);
    auto events = repo.events();

    EXPECT_EQ(repo.getRemoteTagNames("origin"), NameSet{});
    repo.pushTag("release-1.0", "origin");
    // The last argument is the force flag, here passed as false; the first push leaves it out.
    repo.pushTag("nightly", "origin", false);
    EXPECT_EQ(repo.getRemoteTagNames("origin"), (NameSet{"release-1.0", "nightly"}));
    // An unknown remote gives an empty set instead of an error, so a caller cannot tell it from a
    // remote without tags.
    EXPECT_EQ(repo.getRemoteTagNames("nowhere"), NameSet{});

    // The same tag name at another commit on the origin: rejected, unless forced.
    const std::filesystem::path other = cloneBeside(fixture, bare, "other");
    std::ofstream(other / "g.txt") << "g\n";
    gitOKIn(fixture, other, {"add", "g.txt"});
    gitOKIn(fixture, other, {"commit", "-q", "-m", "other"});
    // The clone already has this tag from the origin, so -f is needed to move it to the new
    // commit.
    gitOKIn(fixture, other, {"tag", "-f", "nightly"});
    gitOKIn(fixture, other, {"push", "-q", "--force", "origin", "refs/tags/nightly"});
    // A plain try block is used because the message is checked as well as the kind.
    try {
        repo.pushTag("nightly", "origin");
        FAIL() << "the origin's tag was overwritten";
    } catch (const GitError& error) {
        // Said in git's words: the force-push question would push the branch.
        EXPECT_EQ(error.kind(), GitError::Case::pushFailed);
        EXPECT_NE(std::string(error.what()).find("(already exists)"), std::string::npos) << error.what();
    }
    repo.pushTag("nightly", "origin", true);
    // Asks the bare origin directly: the forced push replaced the clone's commit with the first
    // one again.
    EXPECT_EQ(firstLine(fixture.gitIn(bare, {"rev-parse", "nightly"}).out), first);

    // Puts the refs back in the cache, so the check after the deletion can show that they were
    // dropped.
    repo.getRefs();
    repo.deleteRemoteTag("nightly", "origin");
    EXPECT_FALSE(cache->contains(CacheKey::refs()));
    EXPECT_EQ(repo.getRemoteTagNames("origin"), (NameSet{"release-1.0"}));
    // The tag is already gone from the origin, so a second deletion is an error and not a quiet
    // success.
    EXPECT_EQ(errorOf([&] { repo.deleteRemoteTag("nightly", "origin"); }), GitError::Case::tagDeletionFailed);

    std::vector<std::string> seen;
    while (auto event = events.tryNext()) {
        if (const auto* pushed = event->as<GitEvent::TagPushed>()) seen.push_back("pushed " + pushed->name + " to " + pushed->remote);
        if (const auto* deleted = event->as<GitEvent::TagDeleted>()) seen.push_back("deleted " + deleted->name);
    }
    // The first and the forced push of "nightly" are both here, while the rejected one is missing.
    // A remote deletion reports the same event type as a local one.
    EXPECT_EQ(seen, (Names{"pushed release-1.0 to origin", "pushed nightly to origin", "pushed nightly to origin",
                           "deleted nightly"}));
}

TEST(GitRepositoryTagsTest, ClassifiesTagPushAndRemoteDeletionFailures) {
    // One error text with the kind expected from a push and from a remote deletion. The two can
    // differ: "(already exists)" gives pushFailed for the first and tagDeletionFailed for the
    // second.
    struct Case { std::string standardError; GitError::Case push; GitError::Case deletion; };
    using C = GitError::Case;
    const std::vector<Case> cases{
        // A refused tag is listed only after git signed in: the server's words say why.
        {"remote: Permission denied\n ! [remote rejected] v1 -> v1 (pre-receive hook declined)\n",
         C::pushFailed, C::authenticationFailed},
        {" ! [rejected] v1 -> v1 (already exists)\n", C::pushFailed, C::tagDeletionFailed},
        {"fatal: authentication failed\n", C::authenticationFailed, C::authenticationFailed},
        // git's own words for a refused sign-in, in any letter case.
        {"fatal: Authentication failed for 'https://host/'\n", C::authenticationFailed, C::authenticationFailed},
        {"git@host: Permission denied (publickey).\n", C::authenticationFailed, C::authenticationFailed},
        {"error: failed to push some refs\n", C::pushFailed, C::tagDeletionFailed},
    };
    // Each case gets its own runner, so the first recorded arguments belong to this case's push.
    for (const Case& c : cases) {
        auto runner = std::make_shared<ScriptedGitRunner>();
        // Exit status 1 marks the command as failed; the kind then has to be worked out from the
        // error text.
        runner->respond("pushTag", CommandResult("", c.standardError, 1));
        runner->respond("deleteRemoteTag", CommandResult("", c.standardError, 1));
        GitRepository repo("/nonexistent", std::make_shared<ObjectCache>(), runner, runner);
        EXPECT_EQ(errorOf([&] { repo.pushTag("v1", "origin", true); }), c.push) << c.standardError;
        EXPECT_EQ(errorOf([&] { repo.deleteRemoteTag("v1", "origin"); }), c.deletion) << c.standardError;
        // The full "refs/tags/" name keeps git from mistaking a branch called "v1" for the tag.
        EXPECT_EQ(runner->arguments().front(), (Names{"push", "--force", "origin", "refs/tags/v1"}));
    }
}

TEST(GitRepositoryTagsTest, RemoteTagNamesSkipPeeledAndMalformedLines) {
    auto runner = std::make_shared<ScriptedGitRunner>();
    const std::string a(40, 'a');
    // Kept are the lines with a hash, a tab and a name, less the "refs/tags/" prefix. Skipped are
    // the peeled "^{}" line, the empty line, the one without a tab, the one without a hash and the
    // one without a name. A ref outside "refs/tags/" keeps its full name.
    runner->respond("lsRemoteTags",
                    CommandResult(a + "\trefs/tags/release-1.0\n" + a + "\trefs/tags/release-1.0^{}\n\n" + a +
                                      "\trefs/tags/nightly\nno-tab-here\n\trefs/tags/no-hash\n" + a + "\t\n" + a +
                                      "\trefs/heads/odd\n",
                                  "", 0));
    // The length is given because the text holds NUL bytes, at which a plain literal would be cut
    // to "global". It adds up as 6 + 1 + 9 + 1 + 1 + 1 = 19.
    runner->respond("configListing", CommandResult(std::string("global\0user.name\nA\0", 19), "", 0));
    runner->respond("gitPath", CommandResult(".git/hooks/reference-transaction\n", "", 0));
    GitRepository repo("/nonexistent", std::make_shared<ObjectCache>(), runner, runner);
    EXPECT_EQ(repo.getRemoteTagNames("origin"), (NameSet{"release-1.0", "nightly", "refs/heads/odd"}));
}

}  // namespace git_repository_tags_tests
