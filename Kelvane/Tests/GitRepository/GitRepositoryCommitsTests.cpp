/*
 * Covers creating commits and reading them back: one commit, the whole history, a file's history,
 * and the files of a commit or stash. Most tests use a real repository whose git runs are counted,
 * so they can tell a cached answer from a fresh read and show when a call was refused before git
 * started. Preparation goes through the fixture, outside the repository object, so its cache
 * learns nothing of those changes. Where the kind of runner could matter, the same checks are
 * repeated with the default one. Scripted answers stand in for git where a failure is hard to
 * produce for real.
 */
#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/GitCommand/GitError.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitErrorCapture.h"
#include "Support/GitFixture.h"
#include "Support/ScriptedGitRunner.h"
#include "Support/SimpleGitRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace git_repository_commits_tests {

using namespace kelvane;
using kelvane::testing::errorOf;
using kelvane::testing::GitFixture;
using kelvane::testing::ScriptedGitRunner;
using kelvane::testing::SimpleGitRunner;

namespace {

// Removes the line ending that git prints after a value, so that the rest can be compared or used
// as a name.
std::string line(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// A repository on real git whose runs are counted.
struct CountedRepository {
    // The order of these members matters. They are initialised from top to bottom, the runner
    // needs the fixture's path, and the repository needs the fixture, the cache and the runner.
    // The runner is passed twice so that both of the repository's runner roles are counted
    // together.
    GitFixture fixture;
    std::shared_ptr<SimpleGitRunner> runner = std::make_shared<SimpleGitRunner>(fixture.repo());
    std::shared_ptr<ObjectCache> cache = std::make_shared<ObjectCache>();
    GitRepository repo{fixture.repo(), cache, runner, runner};
};

std::vector<std::string> describeFiles(const CommittedFiles& files) {
    std::vector<std::string> described;
    for (const auto& [path, file] : files) described.push_back(path + " " + describe(file.changeType));
    return described;
}

}  // namespace

TEST(GitRepositoryCommitsTest, CommitFailuresAreClassifiedAndChangeNothing) {
    // One refused commit: how to prepare the tree, the message to use, the expected error and the
    // number of git runs it may cost. The prepare steps capture nothing, which lets the lambdas
    // convert to plain function pointers.
    struct Case {
        const char* label;
        void (*prepare)(GitFixture&);
        std::string message;
        GitError::Case expected;
        int gitRuns;
    };
    // A blank message costs 0 runs because it is refused before git is asked. The others cost
    // exactly 1, so the kind of failure has to be told from the commit run itself, without a
    // second query. Untracked files alone give commitFailed, while unstaged edits or a clean tree
    // give nothingToCommit.
    const std::vector<Case> cases{
        {"blank message", [](GitFixture& f) { f.write("new.txt", "x\n"); f.gitOK({"add", "new.txt"}); },
         " \n\t\n  ", GitError::Case::emptyCommitMessage, 0},
        {"only untracked files", [](GitFixture& f) { f.write("new.txt", "x\n"); }, "message",
         GitError::Case::commitFailed, 1},
        {"modified, not staged", [](GitFixture& f) { f.write("README", "changed\n"); }, "message",
         GitError::Case::nothingToCommit, 1},
        {"clean working tree", [](GitFixture&) {}, "message", GitError::Case::nothingToCommit, 1},
    };
    for (const Case& c : cases) {
        CountedRepository r;
        const std::string head = r.fixture.commitFile("README", "hello\n", "initial");
        c.prepare(r.fixture);
        // Does two jobs: it fills the cached HEAD that must survive the failure, and it does so
        // before the run count is taken, so this read is not charged to the commit.
        EXPECT_EQ(r.repo.getHEAD(), head);
        auto events = r.repo.events();
        const int before = r.runner->runCount();

        EXPECT_EQ(errorOf([&] { r.repo.commit(c.message); }), c.expected) << c.label;
        EXPECT_EQ(r.runner->runCount() - before, c.gitRuns) << c.label;
        EXPECT_FALSE(events.tryNext().has_value()) << c.label;
        EXPECT_TRUE(r.cache->contains(CacheKey::head())) << c.label << ": cache left as it was";
        EXPECT_EQ(r.fixture.head(), head) << c.label;
    }
}

TEST(GitRepositoryCommitsTest, ACommitClearsHeadAndPublishesTheNewHash) {
    CountedRepository r;
    const std::string first = r.fixture.commitFile("README", "hello\n", "initial");
    ASSERT_EQ(r.repo.getHEAD(), first);
    ASSERT_EQ(r.repo.getHEAD(), first);
    EXPECT_EQ(r.runner->runCount("revParse"), 1) << "the second read is cached";
    // A planted entry; commit has to drop it along with the cached HEAD.
    r.cache->set(CacheKey::refs(), std::string("stale"));

    auto events = r.repo.events();
    r.fixture.write("README", "second\n");
    r.fixture.gitOK({"add", "README"});
    // Leading and trailing blank lines reach git untouched; git strips them.
    r.repo.commit("\n\nSecond\n\nbody line\n\n");

    const std::string second = r.fixture.head();
    EXPECT_NE(second, first);
    EXPECT_EQ(r.runner->runCount("revParse"), 2) << "HEAD was read again after the commit";
    std::optional<GitEvent> event = events.tryNext();
    ASSERT_TRUE(event && event->is<GitEvent::Committed>());
    EXPECT_EQ(event->as<GitEvent::Committed>()->hash, second);
    EXPECT_FALSE(events.tryNext().has_value());
    EXPECT_EQ(r.repo.getHEAD(), second);
    // Still 2, the first read and the one made inside commit. That second read also filled the
    // cache, so getHEAD returned the new hash without another run.
    EXPECT_EQ(r.runner->runCount("revParse"), 2);
    EXPECT_FALSE(r.cache->contains(CacheKey::refs()));
    EXPECT_EQ(line(r.fixture.gitOK({"log", "-1", "--format=%B"})), "Second\n\nbody line");
}

TEST(GitRepositoryCommitsTest, TheMessageIsPassedUnchangedAndAFailedHeadReadAfterwardsIsThrown) {
    auto runner = std::make_shared<ScriptedGitRunner>();
    runner->respond("commit", CommandResult("[main abc] x\n", "", 0));
    // The commit itself succeeds and only the HEAD read after it throws, a sequence that is hard
    // to bring about with real git.
    runner->fail("revParse", std::make_exception_ptr(GitError::gitNotFound()));
    auto cache = std::make_shared<ObjectCache>();
    cache->set(CacheKey::head(), std::string("old"));
    cache->set(CacheKey::refs(), std::string("old"));
    GitRepository repo("/nonexistent", cache, runner, runner);
    auto events = repo.events();

    EXPECT_EQ(errorOf([&] { repo.commit("\n  Title  \n\n"); }), GitError::Case::gitNotFound);
    ASSERT_FALSE(runner->arguments().empty());
    // The -c option is one of git's own and has to stand before the subcommand. The message
    // travels as a single argument with its spaces and newlines intact; trimming it is left to
    // git.
    EXPECT_EQ(runner->arguments()[0],
              (std::vector<std::string>{"-c", "i18n.commitEncoding=UTF-8", "commit", "-m", "\n  Title  \n\n"}));
    EXPECT_FALSE(events.tryNext().has_value()) << "no event when HEAD cannot be read";
    // Once git has committed, the old entries are wrong whether or not the new HEAD can be read.
    // They must be gone even though the call ends in an error.
    EXPECT_FALSE(cache->contains(CacheKey::head()));
    EXPECT_FALSE(cache->contains(CacheKey::refs()));

    // No HEAD hash at all: the event carries the empty text.
    auto quiet = std::make_shared<ScriptedGitRunner>();
    quiet->respond("commit", CommandResult("", "", 0));
    // A run that ends with a failing exit code is not the same as one that throws. Here it only
    // means that no hash is known, so commit succeeds and still publishes its event.
    quiet->respond("revParse", CommandResult("", "fatal\n", 128));
    GitRepository empty("/nonexistent", std::make_shared<ObjectCache>(), quiet, quiet);
    auto emptyEvents = empty.events();
    empty.commit("x");
    std::optional<GitEvent> event = emptyEvents.tryNext();
    ASSERT_TRUE(event && event->is<GitEvent::Committed>());
    EXPECT_EQ(event->as<GitEvent::Committed>()->hash, "");
}

TEST(GitRepositoryCommitsTest, ReadsOneCommitWithItsWholeBody) {
    CountedRepository r;
    r.fixture.commitFile("README", "hello\n", "initial");
    r.fixture.write("README", "two\n");
    // git joins several -m texts as paragraphs with a blank line between them. The first becomes
    // the title, and the blank line after it belongs to neither title nor body, while the one
    // between the second and third stays in the body.
    r.fixture.gitOK({"commit", "-q", "-a", "-m", "Subject line", "-m", "First body line.\nSecond body line.",
                     "-m", "Third paragraph."});
    const std::string head = r.fixture.head();

    // Ten characters are enough to find the commit, and the result still carries the full hash as
    // its id.
    std::optional<Commit> commit = r.repo.getCommit(head.substr(0, 10));
    ASSERT_TRUE(commit.has_value());
    EXPECT_EQ(commit->id, head);
    EXPECT_EQ(commit->title, "Subject line");
    EXPECT_EQ(commit->body, "First body line.\nSecond body line.\n\nThird paragraph.");
    EXPECT_EQ(commit->author.name, "Test User");
    EXPECT_EQ(commit->parents.size(), 1u);
    EXPECT_EQ(r.repo.getCommit("HEAD~1")->title, "initial");
    // An annotated tag names its commit; its own header and message are not the commit's.
    r.fixture.gitOK({"tag", "-a", "v1", "-m", "Release one"});
    const std::optional<Commit> tagged = r.repo.getCommit("v1");
    ASSERT_TRUE(tagged.has_value());
    EXPECT_EQ(tagged->id, head);
    EXPECT_EQ(tagged->title, "Subject line");

    // Three ways to fail. A well-formed hash with no object behind it and an unknown name are both
    // reported as not found. A name that starts with a dash would be read by git as an option, so
    // it is rejected as invalid instead.
    EXPECT_EQ(errorOf([&] { r.repo.getCommit(std::string(40, 'e')); }), GitError::Case::commitNotFound);
    EXPECT_EQ(errorOf([&] { r.repo.getCommit("no-such-branch"); }), GitError::Case::commitNotFound);
    EXPECT_EQ(errorOf([&] { r.repo.getCommit("--all"); }), GitError::Case::invalidName);
}

// Only a full hash names a commit for good; other names are looked up again.
TEST(GitRepositoryCommitsTest, ACommitReadByItsFullHashIsReadOnce) {
    CountedRepository r;
    r.fixture.commitFile("README", "hello\n", "initial");
    r.fixture.commitFile("README", "two\n", "second");
    const std::string head = r.fixture.head();
    const std::optional<Commit> first = r.repo.getCommit(head);
    ASSERT_TRUE(first.has_value());
    const std::optional<Commit> again = r.repo.getCommit(head);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->title, "second");
    EXPECT_EQ(again->parents, first->parents);
    // One run for two reads: the second was answered from the cache.
    EXPECT_EQ(r.runner->runCount("showCommit"), 1);

    for (const std::string& name : {std::string("HEAD"), head.substr(0, 12)}) {
        EXPECT_EQ(r.repo.getCommit(name), first) << name;
    }
    // One run from before plus one each for "HEAD" and the 12-character prefix, although the
    // commit they lead to is already cached under its full hash.
    EXPECT_EQ(r.runner->runCount("showCommit"), 3);
    // HEAD now means another commit. Had the earlier answer been kept under that name, the next
    // read would still say "second".
    r.fixture.commitFile("README", "three\n", "third");
    EXPECT_EQ(r.repo.getCommit("HEAD")->title, "third");
}

TEST(GitRepositoryCommitsTest, ListsCommitsNewestFirstWithExtraRefsAndALimit) {
    CountedRepository r;
    std::vector<std::string> hashes;
    for (int i = 1; i <= 3; ++i) {
        r.fixture.write("file.txt", std::to_string(i) + "\n");
        r.fixture.gitOK({"add", "file.txt"});
        // Gives the commits author dates 100 seconds apart, from 1700000100 to 1700000300, so the
        // dates agree with the order in which they were made.
        r.fixture.gitOK({"commit", "-q", "-m", "commit " + std::to_string(i), "-m", "body one\nbody two",
                         "--date", std::to_string(1700000000 + i * 100) + " +0000"},
                        "");
        hashes.push_back(r.fixture.head());
    }
    EXPECT_TRUE(r.repo.getAllCommits(10, {}).size() == 3);

    r.fixture.write("file.txt", "stashed\n");
    r.fixture.gitOK({"stash", "push", "-q", "-m", "wip"});
    const std::string stash = line(r.fixture.gitOK({"rev-parse", "stash@{0}"}));

    // The stash is not reachable from the branch, so it is listed only because its ref is named
    // here.
    std::vector<Commit> withStash = r.repo.getAllCommits(100, {"refs/stash"});
    std::vector<std::string> ids;
    for (const Commit& commit : withStash) ids.push_back(commit.id);
    // At least 3 branch commits and the stash. The count is not exact because git also records the
    // index state as a parent of the stash commit, and that can appear as a row of its own.
    ASSERT_GE(ids.size(), 4u);
    EXPECT_NE(std::find(ids.begin(), ids.end(), stash), ids.end());
    // The three branch commits keep their order, newest first.
    std::vector<std::string> branchOrder;
    // Keeps only the commits made above, in the order they were listed, so extra stash rows do not
    // disturb the comparison.
    for (const std::string& id : ids) {
        if (std::find(hashes.begin(), hashes.end(), id) != hashes.end()) branchOrder.push_back(id);
    }
    EXPECT_EQ(branchOrder, (std::vector<std::string>{hashes[2], hashes[1], hashes[0]}));
    for (const Commit& commit : withStash) {
        if (commit.id == hashes[2]) {
            EXPECT_EQ(commit.body, "body one") << "list entries keep one body line";
        }
    }

    std::vector<Commit> limited = r.repo.getAllCommits(2, {});
    EXPECT_EQ(limited.size(), 2u);

    // The real runner streams from a thread of its own; same list, same failure.
    GitRepository real(r.fixture.repo(), std::make_shared<ObjectCache>());
    std::vector<std::string> realIds;
    for (const Commit& commit : real.getAllCommits(100, {"refs/stash"})) realIds.push_back(commit.id);
    EXPECT_EQ(realIds, ids);
    // Both runners must turn the unknown ref into the same error, with git's complaint about that
    // name in its value. ADD_FAILURE lets the loop go on to the second repository, where FAIL
    // would leave the test.
    for (GitRepository* repo : {&r.repo, &real}) {
        try {
            repo->getAllCommits(10, {"no-such-ref"});
            ADD_FAILURE() << "expected logFailed";
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), GitError::Case::logFailed);
            EXPECT_NE(error.value().find("no-such-ref"), std::string::npos) << error.value();
        }
    }
}

// Whoever can push can put any of these in a subject or an author's name:
// none may hide a commit, or the branch chip at it, from the history.
TEST(GitRepositoryCommitsTest, NoLineBreakInASubjectOrAnAuthorHidesACommitOrItsBranch) {
    CountedRepository r;
    r.fixture.commitFile("f", "base\n", "base");
    // Each of these is taken for a line end by some way of splitting text. If the log output were
    // cut at one of them, a record would break in two and its commit would be lost or garbled.
    const std::pair<std::string, std::string> breaks[] = {
        {"cr", "\r"}, {"vt", "\v"}, {"ff", "\f"}, {"nel", "\xC2\x85"},
        {"line-separator", "\xE2\x80\xA8"}, {"paragraph-separator", "\xE2\x80\xA9"}, {"record-separator", "\x1E"},
    };
    std::map<std::string, std::string> tips;
    for (const auto& [name, lineBreak] : breaks) {
        // The text differs in each round, so there is something to commit every time. The commits
        // form one chain, and each gets a branch pointing at it.
        r.fixture.write("f", name + "\n");
        r.fixture.gitOK({"add", "f"});
        r.fixture.gitOK({"-c", "user.name=Mal" + lineBreak + "lory", "commit", "-q", "-m", "sub" + lineBreak + "ject",
                         "-m", "body" + lineBreak + "more"});
        tips[name] = r.fixture.head();
        r.fixture.gitOK({"branch", name});
    }
    // The expected totals come from git's own counting, which prints a number and no commit text,
    // so a break in a subject cannot distort them. Here that is 1 base commit and 7 more, 8 in
    // all, and every one of them touches f.
    const std::size_t all = std::stoul(r.fixture.gitOK({"rev-list", "--all", "--count"}));
    const std::size_t touchingF = std::stoul(r.fixture.gitOK({"rev-list", "--count", "HEAD", "--", "f"}));
    std::vector<std::string> branchTips;
    std::istringstream listing(r.fixture.gitOK({"for-each-ref", "--format=%(objectname)", "refs/heads"}));
    for (std::string tip; std::getline(listing, tip);) branchTips.push_back(tip);
    // Seven branches from the loop and the one that was checked out all along.
    ASSERT_EQ(branchTips.size(), std::size(breaks) + 1);

    GitRepository real(r.fixture.repo(), std::make_shared<ObjectCache>());
    for (GitRepository* repo : {&r.repo, &real}) {
        const std::vector<Commit> commits = repo->getAllCommits(100, {});
        EXPECT_EQ(commits.size(), all);
        // Holds pointers into the list above, which is not changed while they are in use.
        std::map<std::string, const Commit*> byId;
        for (const Commit& commit : commits) byId[commit.id] = &commit;
        for (const std::string& tip : branchTips) EXPECT_TRUE(byId.contains(tip)) << "no row for the chip at " << tip;
        for (const auto& [name, lineBreak] : breaks) {
            SCOPED_TRACE(name);
            // Has to stop the test here: looking up a missing hash with [] would insert a null
            // pointer, and the next line would follow it.
            ASSERT_TRUE(byId.contains(tips[name]));
            EXPECT_EQ(byId[tips[name]]->title, "sub" + lineBreak + "ject");
            EXPECT_EQ(byId[tips[name]]->author.name, "Mal" + lineBreak + "lory");
        }
    }
    // The history of a file is a third way of reading commits and must lose no row either.
    const std::vector<Commit> history = r.repo.fileHistory("f", "HEAD", 100);
    EXPECT_EQ(history.size(), touchingF);
    for (const auto& [name, lineBreak] : breaks) {
        SCOPED_TRACE(name);
        const std::optional<Commit> detail = r.repo.getCommit(tips[name]);
        ASSERT_TRUE(detail.has_value());
        EXPECT_EQ(detail->title, "sub" + lineBreak + "ject");
        EXPECT_EQ(detail->body, "body" + lineBreak + "more");
        EXPECT_TRUE(std::any_of(history.begin(), history.end(), [&](const Commit& commit) {
            // List entries keep one body line, so the whole text being present shows that the
            // break was not counted as the end of that line.
            return commit.id == tips[name] && commit.body == "body" + lineBreak + "more";
        }));
    }
}

// git writes messages in the repository's declared encoding unless asked for
// UTF-8; a message typed here is stored so that it reads back as typed.
TEST(GitRepositoryCommitsTest, InALatin1RepositoryMessagesReadAsWrittenAndOursAsTyped) {
    CountedRepository r;
    r.fixture.gitOK({"config", "i18n.commitEncoding", "ISO-8859-1"});
    r.fixture.write("f", "one\n");
    r.fixture.gitOK({"add", "f"});
    // Bytes as a Latin-1 terminal would send them: \xFC is ü, \xE9 is é and \xE8 is è. Every
    // escape is followed by a character that is not a hex digit; otherwise the compiler would read
    // that one as part of the escape too.
    r.fixture.gitOK({"-c", "user.name=J\xFCrgen", "commit", "-q", "-m", "R\xE9sum\xE9", "-m", "Caf\xE9 cr\xE8me"});
    const std::string latin1 = r.fixture.head();

    // The list, the single commit and the file history are read by separate calls, and each of
    // them has to get the text converted to UTF-8.
    const std::vector<Commit> commits = r.repo.getAllCommits(10, {});
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].title, "Résumé");
    EXPECT_EQ(commits[0].author.name, "Jürgen");
    EXPECT_EQ(commits[0].body, "Café crème");
    const std::optional<Commit> detail = r.repo.getCommit(latin1);
    ASSERT_TRUE(detail.has_value());
    EXPECT_EQ(detail->title, "Résumé");
    EXPECT_EQ(detail->body, "Café crème");
    const std::vector<Commit> history = r.repo.fileHistory("f", "HEAD", 10);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].title, "Résumé");
    EXPECT_EQ(history[0].author.name, "Jürgen");

    // Characters Latin-1 has and one it lacks.
    const std::string typed = "Noël à la crème ✓\n\nDéjà vu: naïve café";
    r.fixture.write("f", "two\n");
    r.fixture.gitOK({"add", "f"});
    // The check mark does not exist in Latin-1, so following the repository's setting could not
    // keep this message. It survives because commit passes its own encoding setting, which
    // overrides the configured one for that run.
    r.repo.commit(typed);
    // One newline ends the stored message and the other is added by git log after the entry.
    EXPECT_EQ(r.fixture.gitOK({"log", "-1", "--encoding=UTF-8", "--format=%B"}), typed + "\n\n");
    EXPECT_EQ(r.repo.getCommit("HEAD")->title, "Noël à la crème ✓");
    r.fixture.write("f", "three\n");
    // Stash messages are commit messages too and must keep the same characters; git puts the
    // branch name in front.
    ASSERT_TRUE(r.repo.stashPush(std::string("Été ✓")).has_value());
    EXPECT_EQ(r.fixture.gitOK({"log", "-1", "--encoding=UTF-8", "--format=%s", "stash@{0}"}), "On main: Été ✓\n");
}

TEST(GitRepositoryCommitsTest, HeadAndBranchFollowTheRepository) {
    CountedRepository r;
    EXPECT_EQ(r.repo.getHEAD(), std::nullopt) << "no commit yet";
    EXPECT_TRUE(r.repo.getAllCommits(10, {}).empty());
    // The commit below is made by the fixture, so the repository object does not hear of it.
    // Whatever the reads above left in the cache has to be cleared by hand.
    r.cache->clear();
    const std::string head = r.fixture.commitFile("README", "hello\n", "initial");
    EXPECT_EQ(r.repo.getHEAD(), head);
    EXPECT_EQ(r.repo.getHEADBranch(), "main");
    r.fixture.gitOK({"checkout", "-q", "--detach"});
    // Nothing was cleared since the last answer, "main", so the branch is read from git again on
    // each call.
    EXPECT_EQ(r.repo.getHEADBranch(), std::nullopt);
}

TEST(GitRepositoryCommitsTest, ListsTheFilesOfACommitAndOfAStash) {
    CountedRepository r;
    r.fixture.write("keep.txt", "keep\n");
    r.fixture.write("gone.txt", "gone\n");
    // git recognises a rename by similar content. The text moves unchanged, so the two names are
    // paired.
    r.fixture.write("old name.txt", "a fairly long text that survives a rename unchanged\n");
    r.fixture.gitOK({"add", "."});
    r.fixture.gitOK({"commit", "-q", "-m", "initial"});

    r.fixture.write("keep.txt", "changed\n");
    r.fixture.write("added.txt", "new\n");
    r.fixture.gitOK({"rm", "-q", "gone.txt"});
    r.fixture.gitOK({"mv", "old name.txt", "new name.txt"});
    r.fixture.gitOK({"add", "."});
    r.fixture.gitOK({"commit", "-q", "-m", "second"});

    std::vector<std::string> files = describeFiles(r.repo.getCommittedFiles(r.fixture.head()));
    std::sort(files.begin(), files.end());
    // The rename is one entry under the new path that mentions the old one; "old name.txt" does
    // not appear as deleted as well.
    EXPECT_EQ(files, (std::vector<std::string>{"added.txt added", "gone.txt deleted", "keep.txt modified",
                                               "new name.txt renamed(from: old name.txt)"}));
    EXPECT_EQ(errorOf([&] { r.repo.getCommittedFiles(std::string(40, 'e')); }),
              GitError::Case::getCommittedFilesFailed);

    // One tracked change and one new file. git keeps untracked files in a separate parent of the
    // stash commit, so a plain comparison of the stash with its base would miss the second; it
    // must be listed as added.
    r.fixture.write("keep.txt", "in the stash\n");
    r.fixture.write("untracked.txt", "u\n");
    r.fixture.gitOK({"stash", "push", "-q", "--include-untracked"});
    std::vector<std::string> stashed = describeFiles(r.repo.getStashedFiles("stash@{0}"));
    std::sort(stashed.begin(), stashed.end());
    EXPECT_EQ(stashed, (std::vector<std::string>{"keep.txt modified", "untracked.txt added"}));
    // Only one stash exists, so index 5 names nothing. The error kind differs from the one for an
    // unknown commit above.
    EXPECT_EQ(errorOf([&] { r.repo.getStashedFiles("stash@{5}"); }), GitError::Case::diffFailed);
}

}  // namespace git_repository_commits_tests
