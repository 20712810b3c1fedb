#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/ObjectCache/CacheSizeEstimate.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/SimpleGitRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace git_repository_diff_tests {

using namespace kelvane;
using kelvane::testing::GitFixture;
using kelvane::testing::SimpleGitRunner;
using LineType = DiffLine::LineType;

namespace {

struct Counted {
    GitFixture fixture;
    std::shared_ptr<SimpleGitRunner> runner = std::make_shared<SimpleGitRunner>(fixture.repo());
    GitRepository repo{fixture.repo(), std::make_shared<ObjectCache>(), runner, runner};
};

std::vector<std::string> picture(const DiffHunk& hunk) {
    std::vector<std::string> out;
    for (const auto& line : hunk.lines) {
        char marker = line.type == LineType::added ? '+' : line.type == LineType::removed ? '-' : ' ';
        out.push_back(marker + line.text());
    }
    return out;
}

TEST(GitRepositoryDiffTest, WorkingTreeDiffsBySide) {
    Counted s;
    s.fixture.commitFile("a.txt", "a\nb\n", "base");
    s.fixture.commitFile("gone.txt", "g\n", "gone");
    s.fixture.write("a.txt", "a\nB\n");
    s.fixture.write("new.txt", "one\ntwo\n");
    s.fixture.gitOK({"rm", "-q", "gone.txt"});

    EXPECT_TRUE(s.repo.getStagedDiff(WorkingTreeFile("a.txt", std::nullopt, GitChangeType::modified())).empty());
    EXPECT_TRUE(s.repo.getUnstagedDiff(WorkingTreeFile("a.txt", GitChangeType::modified(), std::nullopt)).empty());
    EXPECT_EQ(s.runner->runCount(), 0);

    auto modified = s.repo.getUnstagedDiff(WorkingTreeFile("a.txt", std::nullopt, GitChangeType::modified()));
    ASSERT_EQ(modified.size(), 1u);
    EXPECT_EQ(picture(modified[0]), (std::vector<std::string>{" a", "-b", "+B"}));

    // "--no-index" exits with 1 for a difference; that is no failure.
    auto untracked = s.repo.getUnstagedDiff(WorkingTreeFile("new.txt", std::nullopt, GitChangeType::untracked()));
    ASSERT_EQ(untracked.size(), 1u);
    EXPECT_EQ(picture(untracked[0]), (std::vector<std::string>{"+one", "+two"}));

    auto deleted = s.repo.getStagedDiff(WorkingTreeFile("gone.txt", GitChangeType::deleted(), std::nullopt));
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(picture(deleted[0]), (std::vector<std::string>{"-g"}));

    std::string raw = s.repo.getRawStagedDiff();
    EXPECT_NE(raw.find("diff --git a/gone.txt b/gone.txt"), std::string::npos);
    EXPECT_EQ(raw.find("a.txt"), std::string::npos);
}

// An untracked file is compared outside the index, where git reads a bare "-"
// as its standard input; a file of that name shows its own lines all the same.
TEST(GitRepositoryDiffTest, AnUntrackedFileNamedDashShowsItsOwnLines) {
    Counted s;
    s.fixture.commitFile("a.txt", "a\n", "base");
    for (const std::string path : {"-", "d/-", "-x"}) {
        SCOPED_TRACE(path);
        s.fixture.write(path, "mine\n");
        auto hunks = s.repo.getUnstagedDiff(WorkingTreeFile(path, std::nullopt, GitChangeType::untracked()));
        ASSERT_EQ(hunks.size(), 1u);
        EXPECT_EQ(picture(hunks[0]), (std::vector<std::string>{"+mine"}));
    }
}

TEST(GitRepositoryDiffTest, LineStatsCountUntrackedTextFilesOnly) {
    Counted s;
    s.fixture.commitFile("a.txt", "a\nb\nc\n", "base");
    std::string root = s.fixture.head();
    s.fixture.commitFile("a.txt", "a\nB\nc\nd\n", "second");
    s.fixture.write("a.txt", "a\nc\nd\n");
    s.fixture.write("three.txt", "1\n2\n3\n");
    s.fixture.write("open.txt", "1\n2\n3");
    s.fixture.write("binary.bin", std::string("x\0y\n", 4));
    // A link could lead to a device that never ends; it is not read.
    std::filesystem::create_symlink("/dev/zero", s.fixture.repo() / "zero");

    EXPECT_EQ(s.repo.getLineStats(std::nullopt), (LineStats{6, 1}));
    EXPECT_EQ(s.repo.getLineStats(s.fixture.head()), (LineStats{2, 1}));
    // A root commit has no first parent: it counts against the empty tree.
    EXPECT_EQ(s.repo.getLineStats(root), (LineStats{3, 0}));
}

TEST(GitRepositoryDiffTest, CommitLineStatsCountAgainstTheFirstParentOnly) {
    Counted s;
    s.fixture.commitFile("a.txt", "a\n", "base");
    s.fixture.gitOK({"checkout", "-q", "-b", "side"});
    s.fixture.commitFile("side.txt", "1\n2\n3\n4\n5\n6\n7\n8\n", "side");
    s.fixture.gitOK({"checkout", "-q", "main"});
    s.fixture.commitFile("main.txt", "m\n", "main");
    s.fixture.gitOK({"merge", "-q", "--no-edit", "side"});
    // The merge brought side.txt to main; main.txt came from the first parent.
    EXPECT_EQ(s.repo.getLineStats(s.fixture.head()), (LineStats{8, 0}));
    // A moved file with one changed line is a rename, not a whole new file.
    s.fixture.gitOK({"mv", "side.txt", "moved.txt"});
    s.fixture.write("moved.txt", "1\n2\n3\n4\n5\n6\n7\neight\n");
    s.fixture.gitOK({"commit", "-q", "-am", "move"});
    EXPECT_EQ(s.repo.getLineStats(s.fixture.head()), (LineStats{1, 1}));
    try {
        s.repo.getLineStats("0000000000000000000000000000000000000001");
        ADD_FAILURE() << "an unknown commit has no line counts";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::diffFailed);
    }
}

// git's counts reach the engine in pieces cut anywhere, here through many
// reads: lines cut between two pieces count once, and a binary file's "-"
// counts none, wherever they fall.
TEST(GitRepositoryDiffTest, LineStatsOfACommitOfManyFilesAddUpEveryLine) {
    GitFixture fixture;
    GitRepository repo{fixture.repo(), std::make_shared<ObjectCache>()};
    fixture.commitFile("README", "one\n", "base");
    std::string text = fixture.gitOK({"hash-object", "-w", "--stdin"}, "1\n2\n3\n");
    std::string binary = fixture.gitOK({"hash-object", "-w", "--stdin"}, std::string("x\0y\n", 4));
    text.resize(40);
    binary.resize(40);
    std::string index;
    for (int i = 0; i < 5000; ++i) {
        index += "100644 " + (i % 7 == 3 ? binary : text) + "\tfolder-" + std::to_string(i % 13) +
                 "/a-long-enough-name-" + std::to_string(i) + ".txt\n";
    }
    fixture.gitOK({"update-index", "--add", "--index-info"}, index);
    fixture.gitOK({"commit", "-q", "-m", "many"});
    // 714 of the 5,000 are binary; the output is well over one read.
    EXPECT_EQ(repo.getLineStats(fixture.head()), (LineStats{(5000 - 714) * 3, 0}));
}

TEST(GitRepositoryDiffTest, FileContentAtARevision) {
    Counted s;
    s.fixture.commitFile("a.txt", "first\n", "base");
    EXPECT_EQ(s.repo.getFileContent("a.txt", "HEAD"), "first\n");
    struct Case {
        std::string path, ref;
        GitError::Case kind;
    };
    // A name that reads as a pattern is still only a name.
    for (const Case& c : {Case{"missing.txt", "HEAD", GitError::Case::fileNotFound},
                          Case{"*.txt", "HEAD", GitError::Case::fileNotFound},
                          Case{"[a].txt", "HEAD", GitError::Case::fileNotFound},
                          Case{"a.txt", "nosuchbranch", GitError::Case::getFileContentFailed}}) {
        try {
            s.repo.getFileContent(c.path, c.ref);
            ADD_FAILURE() << c.path << " at " << c.ref;
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_NE(std::string(error.what()).find(c.path), std::string::npos);
        }
    }
}

TEST(GitRepositoryDiffTest, CommitFileDiffsAreCachedWhenNotEmpty) {
    Counted s;
    s.fixture.commitFile("a.txt", "a\n", "base");
    std::string second = s.fixture.commitFile("a.txt", "a\nb\n", "second");
    auto first = s.repo.getFileDiff(second, "a.txt", std::nullopt);
    int runs = s.runner->runCount("diffCommits");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(picture(first[0]), (std::vector<std::string>{" a", "+b"}));
    EXPECT_EQ(s.repo.getFileDiff(second, "a.txt", std::nullopt), first);
    EXPECT_EQ(s.runner->runCount("diffCommits"), runs);
    EXPECT_TRUE(s.repo.getFileDiff(second, "other.txt", std::nullopt).empty());
    s.repo.getFileDiff(second, "other.txt", std::nullopt);
    EXPECT_GT(s.runner->runCount("diffCommits"), runs + 1);
}

TEST(GitRepositoryDiffTest, ACommitsFileDiffReadsTheCommitOnlyWhereTheFirstParentShowsNothing) {
    // What git writes against the first parent is the answer: the commit is
    // read only where that diff is empty, as for a stash's untracked file,
    // which lives in its third parent.
    Counted s;
    s.fixture.commitFile("a.txt", "a\n", "base");
    const std::string second = s.fixture.commitFile("a.txt", "a\nb\n", "second");
    ASSERT_EQ(s.repo.getFileDiff(second, "a.txt", std::nullopt).size(), 1u);
    EXPECT_EQ(s.runner->runCount("diffCommits"), 1);
    EXPECT_EQ(s.runner->runCount("showCommit"), 0);

    s.fixture.write("a.txt", "a\nb\nc\n");
    s.fixture.write("u.txt", "untracked\n");
    s.fixture.gitOK({"stash", "push", "-q", "--include-untracked"});
    const std::string stash = s.fixture.gitOK({"rev-parse", "stash@{0}"}).substr(0, 40);
    const auto tracked = s.repo.getFileDiff(stash, "a.txt", std::nullopt);
    ASSERT_EQ(tracked.size(), 1u);
    EXPECT_EQ(picture(tracked[0]), (std::vector<std::string>{" a", " b", "+c"}));
    EXPECT_EQ(s.runner->runCount("showCommit"), 0);
    const auto untracked = s.repo.getFileDiff(stash, "u.txt", std::nullopt);
    ASSERT_EQ(untracked.size(), 1u);
    EXPECT_EQ(picture(untracked[0]), (std::vector<std::string>{"+untracked"}));
    EXPECT_GE(s.runner->runCount("showCommit"), 1);
}

// A commit without parents added every file it has: its files are diffed
// against the empty tree of the repository's own object format, as is a
// stash's untracked file (its third parent is such a commit too).
TEST(GitRepositoryDiffTest, RootCommitsAndStashedUntrackedFilesShowTheirLinesInEitherObjectFormat) {
    for (const std::string format : {"sha1", "sha256"}) {
        SCOPED_TRACE(format);
        GitFixture fixture(false);
        if (fixture.git({"init", "-q", "--object-format=" + format}).exitCode != 0) {
            GTEST_SKIP() << "this git makes no " << format << " repositories";
        }
        auto runner = std::make_shared<SimpleGitRunner>(fixture.repo());
        GitRepository repo{fixture.repo(), std::make_shared<ObjectCache>(), runner, runner};
        const std::string first = fixture.commitFile("a.txt", "one\ntwo\n", "first");
        fixture.gitOK({"checkout", "-q", "--orphan", "other"});
        fixture.gitOK({"rm", "-q", "-r", "--cached", "."});
        std::filesystem::remove(fixture.repo() / "a.txt");
        const std::string orphan = fixture.commitFile("b.txt", "orphan\n", "orphan root");
        fixture.write("u.txt", "untracked\n");
        fixture.gitOK({"stash", "push", "-q", "--include-untracked"});
        const std::string stash = trimmed(fixture.gitOK({"rev-parse", "stash@{0}"}));

        const struct {
            std::string commit, path;
            std::vector<std::string> lines;
        } cases[] = {{first, "a.txt", {"+one", "+two"}}, {orphan, "b.txt", {"+orphan"}}, {stash, "u.txt", {"+untracked"}}};
        for (const auto& c : cases) {
            const auto hunks = repo.getFileDiff(c.commit, c.path, std::nullopt);
            ASSERT_EQ(hunks.size(), 1u) << c.path;
            EXPECT_EQ(picture(hunks[0]), c.lines);
        }
    }
}

// Renamed with one line changed: git is given both paths, so it pairs them
// and shows that line, on the staged side and in the commit, and a hunk of
// it unstages onto the new path. A copy the list reports pairs the same way,
// without the changes of its source.
TEST(GitRepositoryDiffTest, ARenamedOrCopiedFileShowsOnlyItsChangedLines) {
    Counted s;
    std::string text;
    for (int i = 1; i <= 10; ++i) text += "line " + std::to_string(i) + "\n";
    std::string edited = text;
    edited.replace(edited.find("line 5\n"), 7, "line five\n");
    s.fixture.commitFile("old.txt", text, "base");
    s.fixture.commitFile("kept.txt", text, "kept");
    s.fixture.gitOK({"mv", "old.txt", "new.txt"});
    s.fixture.write("new.txt", edited);
    s.fixture.write("copy.txt", edited);
    // The copy's source changed too: its own lines are no part of the copy's diff.
    std::string kept = text;
    kept.replace(kept.find("line 9\n"), 7, "line nine\n");
    s.fixture.write("kept.txt", kept);
    s.fixture.gitOK({"add", "new.txt", "copy.txt", "kept.txt"});
    const std::vector<std::string> changed{"-line 5", "+line five"};
    auto changedLines = [](const std::vector<DiffHunk>& hunks) {
        std::vector<std::string> out;
        for (const auto& hunk : hunks) {
            for (const auto& line : picture(hunk)) {
                if (line[0] != ' ') out.push_back(line);
            }
        }
        return out;
    };

    const WorkingTreeFile renamed("new.txt", GitChangeType::renamed("old.txt"), std::nullopt);
    const auto staged = s.repo.getStagedDiff(renamed);
    EXPECT_EQ(changedLines(staged), changed);
    EXPECT_EQ(changedLines(s.repo.getStagedDiff(WorkingTreeFile("new.txt", GitChangeType::renamed("gone.txt"),
                                                                std::nullopt)))
                  .size(),
              10u);
    EXPECT_EQ(changedLines(s.repo.getStagedDiff(WorkingTreeFile("copy.txt", GitChangeType::renamed("kept.txt"),
                                                                std::nullopt))),
              changed);

    const std::string commit = s.fixture.commitFile("unrelated.txt", "u\n", "rename");
    EXPECT_EQ(changedLines(s.repo.getFileDiff(commit, "new.txt", "old.txt")), changed);
    EXPECT_EQ(changedLines(s.repo.getFileDiff(commit, "copy.txt", "kept.txt")), changed);
    // Cached apart: without the pair the same file reads as added whole, as
    // it does where git does not pair the two.
    EXPECT_EQ(changedLines(s.repo.getFileDiff(commit, "new.txt", std::nullopt)).size(), 10u);
    EXPECT_EQ(changedLines(s.repo.getFileDiff(commit, "new.txt", "unrelated.txt")).size(), 10u);

    s.fixture.gitOK({"reset", "-q", "--soft", "HEAD~1"});
    ASSERT_EQ(staged.size(), 1u);
    s.repo.unstageHunk(staged[0], renamed);
    EXPECT_EQ(s.fixture.gitOK({"show", ":new.txt"}), text);
    EXPECT_EQ(s.fixture.read("new.txt"), edited);
}

// A diff git cannot produce is an error in git's words, never an empty
// diff: here a partial clone whose origin, holding the blobs, is gone.
TEST(GitRepositoryDiffTest, ADiffGitFailsToProduceIsAnErrorInGitsWords) {
    GitFixture source;
    source.commitFile("a.txt", "one\n", "base");
    const std::string commit = source.commitFile("a.txt", "one\ntwo\n", "second");
    const auto bare = source.root() / "origin.git";
    source.gitOK({"clone", "-q", "--bare", source.repo().string(), bare.string()});
    source.gitIn(bare, {"config", "uploadpack.allowFilter", "true"});
    const auto clone = source.root() / "partial";
    ASSERT_EQ(source.gitIn(source.root(), {"clone", "-q", "--no-checkout", "--filter=blob:none",
                                           "file://" + bare.string(), clone.string()})
                  .exitCode,
              0);
    std::filesystem::remove_all(bare);
    auto runner = std::make_shared<SimpleGitRunner>(clone);
    GitRepository repo{clone, std::make_shared<ObjectCache>(), runner, runner};
    try {
        repo.getFileDiff(commit, "a.txt", std::nullopt);
        ADD_FAILURE() << "an empty diff for a file whose blobs are gone";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::diffFailed);
        EXPECT_NE(error.gitMessage().find("promisor"), std::string::npos) << error.gitMessage();
    }
}

// A mode-only change has no hunks; its two modes are read on each side and
// in a commit. Added files and plain edits have none.
TEST(GitRepositoryDiffTest, AModeOnlyChangeGivesItsTwoModes) {
    Counted s;
    const std::string root = s.fixture.commitFile("run.sh", "echo\n", "base");
    s.fixture.commitFile("notes.txt", "a\n", "notes");
    s.fixture.write("notes.txt", "b\n");
    s.fixture.gitOK({"update-index", "--chmod=+x", "run.sh"});
    const WorkingTreeFile file("run.sh", GitChangeType::modified(), GitChangeType::modified());
    EXPECT_TRUE(s.repo.getStagedDiff(file).empty());
    EXPECT_TRUE(s.repo.getUnstagedDiff(file).empty());
    const FileModeChange toExecutable{"100644", "100755"};
    EXPECT_EQ(s.repo.getModeChange("run.sh", std::nullopt, std::nullopt, true), toExecutable);
    EXPECT_EQ(s.repo.getModeChange("run.sh", std::nullopt, std::nullopt, false),
              (FileModeChange{"100755", "100644"}));
    EXPECT_EQ(s.repo.getModeChange("notes.txt", std::nullopt, std::nullopt, false), std::nullopt);

    const std::string commit = s.fixture.commitFile("other.txt", "o\n", "chmod");
    EXPECT_TRUE(s.repo.getFileDiff(commit, "run.sh", std::nullopt).empty());
    EXPECT_EQ(s.repo.getModeChange("run.sh", std::nullopt, commit, false), toExecutable);
    EXPECT_EQ(s.repo.getModeChange("run.sh", std::nullopt, root, false), std::nullopt);
}

// "--no-index" looks into the folder an untracked link leads to and fails;
// the link shows as git shows it once added: its target, as one line.
TEST(GitRepositoryDiffTest, AnUntrackedLinkToAFolderShowsWhatGitShowsOnceItIsAdded) {
    Counted s;
    s.fixture.commitFile("dir/a.txt", "a\n", "base");
    std::filesystem::create_directory_symlink("dir", s.fixture.repo() / "link");
    const auto untracked = s.repo.getUnstagedDiff(WorkingTreeFile("link", std::nullopt, GitChangeType::untracked()));
    s.fixture.gitOK({"add", "link"});
    const auto added = s.repo.getStagedDiff(WorkingTreeFile("link", GitChangeType::added(), std::nullopt));
    ASSERT_EQ(untracked.size(), 1u);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(picture(untracked[0]), (std::vector<std::string>{"+dir"}));
    EXPECT_EQ(untracked[0].header, added[0].header);
    EXPECT_EQ(untracked[0].hasNoNewlineAtEnd, added[0].hasNoNewlineAtEnd);
    EXPECT_EQ(picture(untracked[0]), picture(added[0]));
}

TEST(GitRepositoryDiffTest, ABigCommitDiffIsCachedOnceWithTheSizeOfItsText) {
    Counted s;
    auto cache = std::make_shared<ObjectCache>();
    GitRepository repo{s.fixture.repo(), cache, s.runner, s.runner};
    std::string before, after;
    for (int i = 0; i < 30000; ++i) {
        const std::string row = "row caf\u00e9 " + std::to_string(i) + " padded out to a realistic length\n";
        before += row;
        after += i % 2 ? row : "row changed " + std::to_string(i) + " \U0001F600 padded out to a realistic length\n";
    }
    s.fixture.commitFile("big.txt", before, "base");
    const std::string commit = s.fixture.commitFile("big.txt", after, "change");
    repo.getCommit(commit);
    const std::int64_t usage = cache->stats().memoryUsage;
    const auto hunks = repo.getFileDiff(commit, "big.txt", std::nullopt);
    ASSERT_FALSE(hunks.empty());
    EXPECT_EQ(cache->stats().memoryUsage - usage, estimatedCacheSize(hunks));
    const int runs = s.runner->runCount("diffCommits");
    EXPECT_EQ(repo.getFileDiff(commit, "big.txt", std::nullopt), hunks);
    EXPECT_EQ(s.runner->runCount("diffCommits"), runs);
}

}  // namespace

TEST(GitRepositoryDiffTest, IndexStagesOfAModifyDeleteConflictAreReadByteForByte) {
    GitFixture fixture;
    // Not UTF-8, with a NUL: text reading would replace bytes.
    const std::string base("base\xff\xfe\n", 7);
    const std::string theirs("theirs\x80\x00\x01\n", 10);
    fixture.commitFile("f.bin", base, "base");
    fixture.gitOK({"checkout", "-q", "-b", "other"});
    fixture.commitFile("f.bin", theirs, "theirs");
    fixture.gitOK({"checkout", "-q", "main"});
    fixture.gitOK({"rm", "-q", "f.bin"});
    fixture.gitOK({"commit", "-q", "-m", "delete"});
    EXPECT_NE(fixture.git({"merge", "other"}).exitCode, 0);

    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
    EXPECT_EQ(repo.readIndexStage("f.bin", 1), std::optional<std::string>(base));
    EXPECT_EQ(repo.readIndexStage("f.bin", 2), std::nullopt);
    EXPECT_EQ(repo.readIndexStage("f.bin", 3), std::optional<std::string>(theirs));
    EXPECT_EQ(repo.readIndexStage("nowhere.txt", 1), std::nullopt);
    fixture.write("loose.txt", "on disk only\n");
    EXPECT_EQ(repo.readIndexStage("loose.txt", 0), std::nullopt);
}

TEST(GitRepositoryDiffTest, IndexStageReadOutsideARepositoryFails) {
    GitFixture fixture(false);
    GitRepository repo(fixture.root(), std::make_shared<ObjectCache>());
    try {
        repo.readIndexStage("a.txt", 1);
        ADD_FAILURE() << "no repository, no index";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::getFileContentFailed);
    }
}

TEST(GitRepositoryDiffTest, CommittedBlobsAreReadByteForByte) {
    GitFixture fixture;
    // An image-like payload: invalid UTF-8 and NULs that text reading would repair.
    const std::string png("\x89PNG\r\n\x1a\n\x00\x00\xff\xd8", 12);
    fixture.commitFile("logo.png", png, "add logo");
    const std::string added = fixture.head();
    fixture.gitOK({"rm", "-q", "logo.png"});
    fixture.gitOK({"commit", "-q", "-m", "remove logo"});
    fixture.write("logo.png", "on disk only\n");

    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());
    EXPECT_EQ(repo.readBlob(added, "logo.png"), std::optional<std::string>(png));
    EXPECT_EQ(repo.readBlob("HEAD", "logo.png"), std::nullopt) << "deleted in that commit";
    EXPECT_EQ(repo.readBlob(added, "nowhere.png"), std::nullopt);
    EXPECT_THROW(repo.readBlob("0123456789abcdef0123456789abcdef01234567", "logo.png"), GitError);
    EXPECT_THROW(repo.readBlob("--output=x", "logo.png"), GitError) << "an option-like commit is refused";
}

namespace {

// The body lines of git's own diff text, in the form picture() gives.
std::vector<std::string> pictureOfGitDiff(const std::string& text) {
    std::vector<std::string> out;
    bool inHunk = false;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(from, end - from);
        from = end + 1;
        if (line.starts_with("@@")) {
            inHunk = true;
        } else if (inHunk && !line.empty() && line[0] != '\\') {
            out.push_back(line);
        }
    }
    return out;
}

// What the commit detail lists and shows for `merge` is what `git diff` gives
// against its first parent: the names, and each file's lines.
void expectReadAgainstTheFirstParent(GitRepository& repo, const GitFixture& fixture, const std::string& merge) {
    std::string expected = fixture.gitOK({"diff", "--name-only", merge + "^1", merge});
    std::vector<std::string> names;
    for (std::size_t from = 0, end; from < expected.size(); from = end + 1) {
        end = expected.find('\n', from);
        names.push_back(expected.substr(from, end - from));
    }
    std::vector<std::string> listed;
    for (const auto& [path, file] : repo.getCommittedFiles(merge)) listed.push_back(path);
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed, names);
    for (const std::string& name : names) {
        std::vector<std::string> shown;
        for (const DiffHunk& hunk : repo.getFileDiff(merge, name, std::nullopt)) {
            for (std::string& line : picture(hunk)) shown.push_back(std::move(line));
        }
        EXPECT_EQ(shown, pictureOfGitDiff(fixture.gitOK({"diff", merge + "^1", merge, "--", name}))) << name;
    }
}

}  // namespace

// A merge is its change to the branch it was made on: listed, shown and
// reverted against its first parent, never beside the other side's changes.
TEST(GitRepositoryDiffTest, AMergeIsReadAndRevertedAgainstItsFirstParent) {
    GitFixture fixture;
    GitRepository repo{fixture.repo(), std::make_shared<ObjectCache>()};
    fixture.commitFile("a.txt", "1\n2\n3\n4\n5\n6\n7\n8\n", "base");
    fixture.gitOK({"checkout", "-q", "-b", "side"});
    for (int index = 0; index < 12; ++index) fixture.write("s" + std::to_string(index) + ".txt", "side\n");
    fixture.write("a.txt", "one\n2\n3\n4\n5\n6\n7\n8\n");
    fixture.gitOK({"add", "."});
    fixture.gitOK({"commit", "-q", "-m", "side"});
    fixture.gitOK({"checkout", "-q", "main"});
    fixture.commitFile("main.txt", "m\n", "main");
    fixture.commitFile("a.txt", "1\n2\n3\n4\n5\n6\n7\neight\n", "main's end");
    fixture.gitOK({"merge", "-q", "--no-ff", "--no-edit", "side"});
    const std::string merge = fixture.head();

    expectReadAgainstTheFirstParent(repo, fixture, merge);
    // Changed on the first parent's side only: the merge made no change to it.
    EXPECT_TRUE(repo.getFileDiff(merge, "main.txt", std::nullopt).empty());

    // Reverting what the pane shows brings back the first parent's file.
    const auto hunks = repo.getFileDiff(merge, "a.txt", std::nullopt);
    ASSERT_EQ(hunks.size(), 1u);
    EXPECT_EQ(picture(hunks[0]), (std::vector<std::string>{"-1", "+one", " 2", " 3", " 4"}));
    repo.revertHunk(hunks[0], "a.txt");
    EXPECT_EQ(fixture.read("a.txt"), fixture.gitOK({"show", merge + "^1:a.txt"}));
    fixture.gitOK({"checkout", "-q", "--", "a.txt"});

    // A merge with a change of its own: the conflict's resolution.
    fixture.commitFile("x.txt", "a\n", "x");
    fixture.gitOK({"checkout", "-q", "-b", "other"});
    fixture.commitFile("x.txt", "c\n", "other");
    fixture.gitOK({"checkout", "-q", "main"});
    fixture.commitFile("x.txt", "b\n", "main's x");
    EXPECT_NE(fixture.git({"merge", "-q", "other"}).exitCode, 0);
    fixture.write("x.txt", "d\n");
    fixture.gitOK({"commit", "-q", "-am", "merged"});
    expectReadAgainstTheFirstParent(repo, fixture, fixture.head());
    const auto resolved = repo.getFileDiff(fixture.head(), "x.txt", std::nullopt);
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_EQ(picture(resolved[0]), (std::vector<std::string>{"-b", "+d"}));
}

// Empty lines are sized for the cache like any other, on the way a staged
// diff takes and on the way of a commit's file diff.
TEST(GitRepositoryDiffTest, DiffsOfEmptyLinesAreCached) {
    Counted s;
    s.fixture.commitFile("blank.txt", "\n\n", "empty lines");
    s.fixture.write("blank.txt", "\n\n\n");
    s.fixture.gitOK({"add", "blank.txt"});
    const WorkingTreeFile staged("blank.txt", GitChangeType::modified(), std::nullopt);
    const auto hunks = s.repo.getStagedDiff(staged);
    ASSERT_EQ(hunks.size(), 1u);
    EXPECT_EQ(picture(hunks[0]), (std::vector<std::string>{" ", " ", "+"}));
    EXPECT_EQ(s.repo.getStagedDiff(staged), hunks);

    // A stash's untracked file is read from the commit, and sized once read.
    s.fixture.write("u.txt", "\n\n");
    s.fixture.gitOK({"stash", "push", "-q", "--include-untracked"});
    const std::string stash = s.fixture.gitOK({"rev-parse", "stash@{0}"}).substr(0, 40);
    const auto untracked = s.repo.getFileDiff(stash, "u.txt", std::nullopt);
    ASSERT_EQ(untracked.size(), 1u);
    EXPECT_EQ(picture(untracked[0]), (std::vector<std::string>{"+", "+"}));
    const int runs = s.runner->runCount();
    EXPECT_EQ(s.repo.getFileDiff(stash, "u.txt", std::nullopt), untracked);
    EXPECT_EQ(s.runner->runCount(), runs);
}

}  // namespace git_repository_diff_tests
