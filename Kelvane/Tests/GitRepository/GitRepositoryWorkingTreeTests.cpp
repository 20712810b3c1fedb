/*
 * Checks working tree operations on real repositories: reading status, adding ignore rules, and
 * listing and diffing names that are not UTF-8. The ignore tests compare the file byte for byte
 * and, where it matters, the folder's entries, the permissions and the published events, so that a
 * refused call can be shown to have left nothing behind. Patterns built from paths are also judged
 * by git itself, which is asked what it ignores afterwards. Cases start from a fresh fixture and
 * repository wherever an earlier ignore file would disturb the result.
 */
#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/GitCommand/GitError.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include <kelvane/WorkingTree/WorkingTreePath.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>

namespace git_repository_working_tree_tests {

using namespace kelvane;
using kelvane::testing::GitFixture;

namespace fs = std::filesystem;

namespace {

// Adds the pattern to ignore events, as in "ignoreUpdated build/", so a test also sees which rule
// was announced. Other events give their bare name, since as() yields null for them.
std::vector<std::string> eventNames(AsyncStream<GitEvent>& stream) {
    std::vector<std::string> names;
    while (auto event = stream.tryNext()) {
        const auto* ignored = event->as<GitEvent::IgnoreUpdated>();
        names.push_back(ignored ? "ignoreUpdated " + ignored->pattern : event->caseName());
    }
    return names;
}

// Directory iteration has no fixed order, so the names are sorted to allow a direct comparison.
// Dot files are included, which is how a leftover temporary file would show.
std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Takes NUL as the end of an entry, not as a separator: "a\0b\0" gives a and b, and text after the
// last NUL is left out. That matches git's -z output, which ends each name this way.
std::set<std::string> splitNul(const std::string& text) {
    std::set<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
        parts.insert(text.substr(start, end - start));
    }
    return parts;
}

// Keeps the permission bits and drops the file type. A function that returns a value cannot use a
// gtest assertion, so a failed stat is recorded as an expectation and the zeroed struct gives 0.
mode_t permissions(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// The order of the members matters: they are initialised as declared, and repo needs the path of a
// finished fixture. Destruction runs the other way, so the repository goes first.
struct Repository {
    GitFixture fixture;
    GitRepository repo{fixture.repo(), std::make_shared<ObjectCache>()};
};

}  // namespace

TEST(GitRepositoryWorkingTreeTest, StatusComesFromTheReaderAndItsFailurePassesThrough) {
    Repository r;
    r.fixture.commitFile("tracked.txt", "one\n", "initial");
    r.fixture.write("tracked.txt", "two\n");
    r.fixture.write("new.txt", "new\n");
    WorkingTreeStatus status = r.repo.getWorkingTreeStatus();
    ASSERT_EQ(status.files().size(), 2u);
    const WorkingTreeFile* tracked = status.files().find("tracked.txt");
    ASSERT_NE(tracked, nullptr);
    EXPECT_EQ(tracked->unstaged(), GitChangeType::modified());
    EXPECT_NE(status.files().find("new.txt"), nullptr);

    GitFixture notARepository(false);
    // Opening a folder that is no repository does not throw; the error appears only when the
    // status is read, which is why the construction stands outside the try block.
    GitRepository outside(notARepository.repo(), std::make_shared<ObjectCache>());
    try {
        outside.getWorkingTreeStatus();
        FAIL() << "expected workingTreeStatusFailed";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::workingTreeStatusFailed);
    }
}

TEST(GitRepositoryWorkingTreeTest, IgnoreAppendsOneLineOnceKeepingTheFileAndItsLineEnding) {
    // The ignore file before and after, with the pattern added. An after equal to before means the
    // rule was found and nothing may be written.
    struct Case {
        const char* label;
        std::optional<std::string> before;  // none: no ignore file
        std::string pattern;
        std::string after;
    };
    // Only a whole line counts as present: "build/tmp", "# build/" and " build/" do not stand for
    // "build/". An added line takes the ending of the last complete line, so "a\r\nb\n" gains
    // "c\n". A last line without a break is completed first, and where only the CR is there, as in
    // "a\r\nb\r", just the LF is supplied before "c\r\n".
    const std::vector<Case> cases{
        {"no file", std::nullopt, "build/", "build/\n"},
        {"empty file", "", "build/", "build/\n"},
        {"already there", "*.o\nbuild/\n", "build/", "*.o\nbuild/\n"},
        {"already there, last line without break", "*.o\nbuild/", "build/", "*.o\nbuild/"},
        {"only as part of a line", "build/tmp\n# build/\n build/\n", "build/",
         "build/tmp\n# build/\n build/\nbuild/\n"},
        {"last line without break", "*.o", "build/", "*.o\nbuild/\n"},
        {"CRLF file", "*.o\r\n.env\r\n", "build/", "*.o\r\n.env\r\nbuild/\r\n"},
        {"CRLF file without final break", "*.o\r\n.env", "build/", "*.o\r\n.env\r\nbuild/\r\n"},
        {"CRLF file, already there", "*.o\r\nbuild/\r\n", "build/", "*.o\r\nbuild/\r\n"},
        {"mixed endings follow the last", "a\r\nb\n", "c", "a\r\nb\nc\n"},
        {"CRLF file cut after the CR", "a\r\nb\r", "c", "a\r\nb\r\nc\r\n"},
        {"unicode line separator", "a\xe2\x80\xa8" "build/\n", "build/", "a\xe2\x80\xa8" "build/\n"},
        {"non-ASCII pattern", "*.o\n", "r\xc3\xa9sum\xc3\xa9.pdf", "*.o\nr\xc3\xa9sum\xc3\xa9.pdf\n"},
        // git reads the file as bytes: a name that is not UTF-8 is written as
        // its own bytes, and a file in another encoding keeps its own.
        {"pattern not UTF-8", "*.o\n", "caf\xe9.txt", "*.o\ncaf\xe9.txt\n"},
        {"file not UTF-8", "caf\xe9\n*.o\n", "build/", "caf\xe9\n*.o\nbuild/\n"},
    };
    for (const Case& c : cases) {
        Repository r;
        if (c.before) r.fixture.write(".gitignore", *c.before);
        auto events = r.repo.events();
        r.repo.ignore(c.pattern);
        r.repo.ignore(c.pattern);  // a second call never duplicates
        EXPECT_EQ(r.fixture.read(".gitignore"), c.after) << c.label;
        // Creating the file counts as a change too. Although ignore() is called twice, at most one
        // event is expected, since the second call finds the rule in place.
        const bool changed = !c.before || *c.before != c.after;
        EXPECT_EQ(eventNames(events),
                  changed ? std::vector<std::string>{"ignoreUpdated " + c.pattern} : std::vector<std::string>{})
            << c.label;
        EXPECT_EQ(folderEntries(r.fixture.repo()), (std::vector<std::string>{".git", ".gitignore"}))
            << c.label << ": no temporary file left";
    }
}

TEST(GitRepositoryWorkingTreeTest, IgnoreRefusesAPatternThatIsNotOneLine) {
    Repository r;
    r.fixture.write(".gitignore", "*.o\n");
    auto events = r.repo.events();
    // Line breaks of several kinds, at the start, middle and end, plus a NUL. The explicit length
    // 3 keeps the NUL in the string, which would otherwise end there. The split literals are
    // needed because a "b" directly after a hex escape would be read as one more digit of it.
    for (const std::string& pattern :
         {std::string("a\nb"), std::string("a\r"), std::string("\nb"), std::string("a\vb"), std::string("a\fb"),
          std::string("a\xc2\x85" "b"), std::string("a\xe2\x80\xa9" "b"), std::string("a\0b", 3)}) {
        EXPECT_THROW(r.repo.ignore(pattern), std::invalid_argument) << pattern;
    }
    EXPECT_EQ(r.fixture.read(".gitignore"), "*.o\n");
    EXPECT_TRUE(eventNames(events).empty());
}

TEST(GitRepositoryWorkingTreeTest, AnIgnoreFileThatCannotBeReadIsLeftAloneAndTheCallFails) {
    {
        Repository r;
        // A folder in the file's place can be neither read nor replaced, so the call has to fail
        // and leave the folder standing.
        fs::create_directory(r.fixture.repo() / ".gitignore");
        EXPECT_THROW(r.repo.ignore("build/"), fs::filesystem_error);
        EXPECT_TRUE(fs::is_directory(r.fixture.repo() / ".gitignore"));
    }
    {
        Repository r;
        // A dangling link. Opening it for writing would create the file it points to, which the
        // last check of this block rules out.
        fs::create_symlink(r.fixture.root() / "missing-target", r.fixture.repo() / ".gitignore");
        EXPECT_THROW(r.repo.ignore("build/"), fs::filesystem_error);
        EXPECT_TRUE(fs::is_symlink(r.fixture.repo() / ".gitignore"));
        EXPECT_FALSE(fs::exists(r.fixture.root() / "missing-target"));
    }
}

TEST(GitRepositoryWorkingTreeTest, AnIgnoreFileWithoutReadOrWritePermissionIsNotReplaced) {
    // Root reads and writes regardless of mode bits, so the calls below would not be refused.
    if (::geteuid() == 0) GTEST_SKIP() << "permission checks do not bind root";
    // The first mode blocks reading, the second only writing. Replacing a file by renaming another
    // over it needs permission on the folder alone, so a read-only ignore file would not be
    // protected by the system in that case; ignore() has to refuse by itself.
    for (mode_t mode : {mode_t(0000), mode_t(0444)}) {
        Repository r;
        r.fixture.write(".gitignore", "*.o\n");
        ::chmod((r.fixture.repo() / ".gitignore").c_str(), mode);
        EXPECT_THROW(r.repo.ignore("build/"), fs::filesystem_error) << std::oct << mode;
        ::chmod((r.fixture.repo() / ".gitignore").c_str(), 0644);
        // Readable because mode 0644 was put back just before; under 0000 the check itself would
        // fail.
        EXPECT_EQ(r.fixture.read(".gitignore"), "*.o\n");
    }
}

TEST(GitRepositoryWorkingTreeTest, IgnoreKeepsPermissionsAndGivesANewFileTheDefault) {
    Repository r;
    const fs::path file = r.fixture.repo() / ".gitignore";
    r.fixture.write(".gitignore", "*.o\n");
    ::chmod(file.c_str(), 0640);
    r.repo.ignore("build/");
    // 0640 differs from the 0644 that the common umask 022 would give, so finding it again shows
    // that the mode was carried over.
    EXPECT_EQ(permissions(file), mode_t(0640));
    EXPECT_EQ(r.fixture.read(".gitignore"), "*.o\nbuild/\n");

    // A new file gets what any new file gets under the umask.
    Repository fresh;
    // The umask can only be read by setting it, so it is set to 0 and restored at once. It belongs
    // to the whole process and must be back before ignore() creates the file. With a mask of 022
    // the expected mode is 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    fresh.repo.ignore("build/");
    EXPECT_EQ(permissions(fresh.fixture.repo() / ".gitignore"), mode_t(0666 & ~mask));
}

// A cloned repository can link its ignore file to any file of the user's; a
// name like "$(...)" would then land in a shell start-up file. git does not
// read a linked ignore file, so the link is refused wherever it points.
TEST(GitRepositoryWorkingTreeTest, ALinkedIgnoreFileIsNeverWrittenWhereverItPoints) {
    struct Case {
        std::string label;
        std::string target;  // relative to the repository, as a clone would ship it
    };
    // The second target stays within the fixture's surroundings: "../home/.bashrc" is taken from
    // the repository folder, not from the user's home.
    for (const Case& c : {Case{"inside", "rules/ignore"}, Case{"outside", "../home/.bashrc"}}) {
        SCOPED_TRACE(c.label);
        Repository r;
        const fs::path target = r.fixture.repo() / c.target;
        // Without a final newline, even a lone line break added to the target would show in the
        // comparison.
        const std::string bytes = "export PATH=/usr/bin\n# no final newline";
        fs::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << bytes;
        fs::create_symlink(c.target, r.fixture.repo() / ".gitignore");
        // Listed once the target exists, so that the later listing differs only if ignore() left
        // something beside it.
        const std::vector<std::string> beside = folderEntries(target.parent_path());
        auto events = r.repo.events();

        try {
            r.repo.ignore(GitRepository::ignorePatternForPath("$(touch pwned)"));
            ADD_FAILURE() << "the linked ignore file was written";
        } catch (const LinkedPathError& error) {
            // rfind with position 0 can match only at the start, so this tests that the message
            // begins with the given words.
            EXPECT_EQ(std::string(error.what()).rfind("'.gitignore' is a symbolic link", 0), 0u) << error.what();
        }
        EXPECT_EQ(r.fixture.read(c.target), bytes);
        EXPECT_TRUE(fs::is_symlink(r.fixture.repo() / ".gitignore"));
        EXPECT_EQ(folderEntries(target.parent_path()), beside);  // no temporary left there
        EXPECT_TRUE(eventNames(events).empty());
    }
}

// The pattern built from a path ignores that file and nothing else, as git
// itself reads the ignore file.
TEST(GitRepositoryWorkingTreeTest, APatternBuiltFromAPathIgnoresExactlyThatFile) {
    Repository r;
    r.fixture.commitFile("README", "hello\n", "initial");
    // Names that would mean something else if written down unchanged: "!" negates, "#" starts a
    // comment, "*", "?" and "[" are wildcards, a backslash escapes, and trailing spaces are
    // dropped. The last name is not UTF-8.
    const std::vector<std::string> targets{
        "!important.txt", "#notes", "a*b.txt", "what?.txt", "[x].txt", "back\\slash.txt", "trailing  ",
        "plain.txt", "dir name/f*.txt", "folder/", "caf\xe9.txt"};
    // Files that a careless pattern would catch or confuse with a target. A raw "a*b.txt" also
    // ignores aXYb.txt, and an unanchored "plain.txt" also ignores sub/plain.txt.
    const std::vector<std::string> bystanders{
        "important.txt", "notes", "aXYb.txt", "whatX.txt", "x.txt", "backslash.txt", "trailing",
        "sub/plain.txt", "dir name/fun.txt", "folder.txt", "!important.txt.bak", "caf\xe8.txt", "caf\xc3\xa9.txt"};
    for (const auto& list : {targets, bystanders}) {
        for (const std::string& path : list) {
            if (path.back() == '/') {
                r.fixture.write(path + "inside.txt", "x\n");
            } else {
                r.fixture.write(path, "x\n");
            }
        }
    }
    for (const std::string& path : targets) r.repo.ignore(GitRepository::ignorePatternForPath(path));

    // Asks git for the untracked files its ignore rules cover. With -z the names come as raw
    // bytes; otherwise git would quote unusual ones such as "caf\xe9.txt".
    std::set<std::string> ignored =
        splitNul(r.fixture.gitOK({"ls-files", "-z", "--others", "--ignored", "--exclude-standard"}));
    // Git lists the files, not the folder, so "folder/" is expected as "folder/inside.txt".
    std::set<std::string> expected;
    for (const std::string& path : targets) expected.insert(path.back() == '/' ? path + "inside.txt" : path);
    EXPECT_EQ(ignored, expected);

    // The leading slash ties the pattern to the top folder and also takes away the meaning of a
    // first "!", which therefore needs no backslash.
    EXPECT_EQ(GitRepository::ignorePatternForPath("!important.txt"), "/!important.txt");
    // The closing bracket stays bare: once "[" is escaped there is no character class left for it
    // to close.
    EXPECT_EQ(GitRepository::ignorePatternForPath("a*b?[c]\\d"), "/a\\*b\\?\\[c]\\\\d");
    EXPECT_EQ(GitRepository::ignorePatternForPath("x  "), "/x\\ \\ ");
    EXPECT_EQ(GitRepository::ignorePatternForPath("/already/anchored"), "/already/anchored");
    // Paths that cannot be written as one ignore line, and the empty path. The length 4 keeps the
    // final NUL in the string.
    for (const std::string& path : {std::string("two\nlines"), std::string("cr\r"), std::string(""),
                                    std::string("nul\0", 4)}) {
        EXPECT_THROW(GitRepository::ignorePatternForPath(path), std::invalid_argument);
    }
}

// Names that are not UTF-8 keep their bytes through every listing and diff:
// each lists and diffs as itself beside a name that differs only in an
// ill-formed byte and one that reads the same once repaired.
TEST(GitRepositoryWorkingTreeTest, NamesThatAreNotUTF8ListAndDiffAsThemselves) {
    Repository r;
    // The third name holds U+FFFD, the character that replaces an ill-formed byte when text is
    // repaired. A conversion anywhere on the way would make all three names equal.
    const std::vector<std::string> names{"caf\xe9.txt", "caf\xe8.txt", "caf\xef\xbf\xbd.txt"};
    r.fixture.commitFile("README", "r\n", "base");
    // Each file contains its own name, so the text of a diff tells which file it was really taken
    // from.
    for (const auto& name : names) r.fixture.write(name, name + "\n");
    r.fixture.gitOK({"add", "--all"});
    r.fixture.gitOK({"commit", "-q", "-m", "names"});
    const std::string commit = r.fixture.head();

    // The files of a commit, and each one's diff.
    const CommittedFiles committed = r.repo.getCommittedFiles(commit);
    EXPECT_EQ(committed.size(), names.size());
    for (const auto& name : names) {
        ASSERT_NE(committed.find(name), nullptr) << name;
        const auto hunks = r.repo.getFileDiff(commit, name, std::nullopt);
        ASSERT_EQ(hunks.size(), 1u) << name;
        EXPECT_EQ(hunks[0].bytesOf(hunks[0].lines.at(0)), name);
    }

    // Unstaged, staged and untracked: a row each, and a diff each.
    r.fixture.write(names[0], "edit\n");
    r.fixture.write(names[1], "staged\n");
    r.fixture.gitOK({"add", "--", names[1]});
    r.fixture.write(names[2], "other\n");
    r.fixture.write("new\xe9.txt", "new\n");
    const WorkingTreeStatus status = r.repo.getWorkingTreeStatus();
    // One edited, one staged, one edited again and one untracked; README is unchanged and has no
    // row.
    EXPECT_EQ(status.files().size(), 4u);
    for (const std::string& name : {names[0], names[2], std::string("new\xe9.txt")}) {
        const WorkingTreeFile* row = status.files().find(name);
        ASSERT_NE(row, nullptr) << name;
        const auto hunks = r.repo.getUnstagedDiff(*row);
        ASSERT_FALSE(hunks.empty()) << name;
        // The added line comes last in these hunks because a removed line is shown before its
        // replacement.
        EXPECT_EQ(hunks[0].lines.back().text(), name == names[0] ? "edit" : name == names[2] ? "other" : "new");
    }
    const WorkingTreeFile* staged = status.files().find(names[1]);
    ASSERT_NE(staged, nullptr);
    EXPECT_EQ(r.repo.getStagedDiff(*staged).at(0).lines.back().text(), "staged");

    // A conflict on such a name is listed as it, with its stages.
    r.fixture.gitOK({"commit", "-q", "-a", "-m", "ours"});
    // The branch starts at the earlier commit, so names[0] changes on both sides: "edit" here and
    // "theirs" there. The other names change on one side only and merge without conflict.
    r.fixture.gitOK({"checkout", "-q", "-b", "theirs", commit});
    r.fixture.write(names[0], "theirs\n");
    r.fixture.gitOK({"commit", "-q", "-a", "-m", "theirs"});
    r.fixture.gitOK({"checkout", "-q", "-"});
    EXPECT_NE(r.fixture.git({"merge", "-q", "theirs"}).exitCode, 0);
    const WorkingTreeStatus merging = r.repo.getWorkingTreeStatus();
    EXPECT_EQ(merging.conflictedFiles(), std::unordered_set<std::string>{names[0]});
    // In an unmerged index, stage 2 holds the version of the current branch and stage 3 the one
    // being merged in.
    EXPECT_EQ(r.repo.readIndexStage(names[0], 2), "edit\n");
    EXPECT_EQ(r.repo.readIndexStage(names[0], 3), "theirs\n");
}

}  // namespace git_repository_working_tree_tests
