/*
 * Checks the list of files changed by a commit, which keeps the order of insertion and also finds
 * a file by its path. The tests build it from a vector or by insertOrAssign, then compare its
 * contents through a helper that turns them into text. They pin three rules: lookups work whether
 * or not the paths ascend, a repeated path keeps its place but takes the newer file, and copies
 * don't see each other's changes.
 */
#include <kelvane/Models/CommittedFile.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace committed_files_tests {

using namespace kelvane;

namespace {

// Follows the iteration order, so comparing the result checks positions as well as change types.
std::vector<std::string> describedFiles(const CommittedFiles& files) {
    std::vector<std::string> out;
    for (const auto& [path, file] : files) out.push_back(path + ": " + describe(file.changeType));
    return out;
}

CommittedFile modifiedFile(const std::string& path) { return CommittedFile(path, GitChangeType::modified()); }

}  // namespace

// A lookup halves an ascending listing and scans any other; both find every
// listed path and nothing else.
TEST(CommittedFilesTest, LookupsFindListedPathsInEitherOrder) {
    // The first listing ascends by byte value: a space (0x20) sorts before "." (0x2E), "/" (0x2F)
    // and "0" (0x30), and the UTF-8 bytes of the last path come after ASCII. The second isn't
    // sorted.
    const std::vector<std::vector<std::string>> listings{
        {"B.txt", "a b", "a.txt", "a/b.txt", "a0", "\xC3\xA9"},
        {"b", "a/b.txt", "B.txt", "\xC3\xA9", "a0"},
    };
    for (const auto& paths : listings) {
        std::vector<CommittedFile> files;
        for (const auto& path : paths) files.push_back(modifiedFile(path));
        const CommittedFiles listed(files);
        ASSERT_EQ(listed.size(), paths.size());
        for (const auto& path : paths) {
            ASSERT_NE(listed.find(path), nullptr) << path;
            EXPECT_EQ(listed.find(path)->path(), path);
        }
        // Near misses: names before the first and after the last path, names that fall between
        // two, and "a/b", a mere prefix of a listed path.
        for (const char* absent : {"", "A", "a", "a/b", "a1", "z", "\xC3\xA9x"}) {
            EXPECT_EQ(listed.find(absent), nullptr) << absent;
        }
    }
}

TEST(CommittedFilesTest, APathListedAgainKeepsItsFirstPlaceAndTakesTheLastFile) {
    const CommittedFiles built({modifiedFile("b"), CommittedFile("a", GitChangeType::added()),
                                CommittedFile("b", GitChangeType::deleted()), modifiedFile("c")});
    EXPECT_EQ(describedFiles(built), (std::vector<std::string>{"b: deleted", "a: added", "c: modified"}));

    CommittedFiles inserted;
    for (const char* path : {"b", "a", "c"}) inserted.insertOrAssign(path, modifiedFile(path));
    inserted.insertOrAssign("b", CommittedFile("b", GitChangeType::deleted()));
    inserted.insertOrAssign("a", CommittedFile("a", GitChangeType::added()));
    EXPECT_EQ(describedFiles(inserted), (std::vector<std::string>{"b: deleted", "a: added", "c: modified"}));
    ASSERT_NE(inserted.find("c"), nullptr);
    EXPECT_EQ(inserted.find("b")->changeType, GitChangeType::deleted());
}

// Copies share the files until one changes: the other keeps what it had.
TEST(CommittedFilesTest, ChangingACopyLeavesTheOriginal) {
    CommittedFiles original;
    original.insertOrAssign("a", modifiedFile("a"));
    original.insertOrAssign("c", modifiedFile("c"));
    CommittedFiles copy = original;
    // Taken before the original changes; it must still hold two files after "d" is added.
    const auto shared = original.shared();
    copy.insertOrAssign("a", CommittedFile("a", GitChangeType::deleted()));
    // Lands after "c", so the copy's paths no longer ascend and the lookup of "b" below has to
    // work on an unsorted list.
    copy.insertOrAssign("b", modifiedFile("b"));
    original.insertOrAssign("d", modifiedFile("d"));
    EXPECT_EQ(describedFiles(copy), (std::vector<std::string>{"a: deleted", "c: modified", "b: modified"}));
    EXPECT_EQ(describedFiles(original), (std::vector<std::string>{"a: modified", "c: modified", "d: modified"}));
    EXPECT_EQ(shared->size(), 2u);
    EXPECT_NE(copy.find("b"), nullptr);
    EXPECT_FALSE(copy == original);
}

}  // namespace committed_files_tests
