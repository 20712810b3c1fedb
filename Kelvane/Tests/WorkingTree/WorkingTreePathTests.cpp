/*
 * Checks that a path inside a work tree is examined for symbolic links before anything is written
 * there. One test builds a scratch tree with links in different places and puts every path to
 * three functions: one tells whether the way passes a link, one refuses any link, and one refuses
 * only linked folders. Malformed paths must raise another kind of exception than linked ones.
 */
#include <kelvane/WorkingTree/WorkingTreePath.h>

#include "Support/GitFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace working_tree_path_tests {

using namespace kelvane;
namespace fs = std::filesystem;

TEST(WorkingTreePathTest, ALinkAnywhereOnTheWayToAFileIsFoundAndRefusesTheWrite) {
    const kelvane::testing::GitFixture scratch(false);
    const fs::path root = scratch.root() / "tree";
    const fs::path outside = scratch.root() / "outside";
    fs::create_directories(root / "src" / "deep");
    fs::create_directories(outside);
    std::ofstream(root / "src" / "deep" / "file") << "x";
    std::ofstream(outside / "file") << "x";
    // These links differ in where they sit: `linked` is a folder on the way, `leaf` is the last
    // part, and `dangling` has no target, so it is found only by looking at the link itself.
    fs::create_symlink(outside, root / "linked");
    fs::create_symlink(outside / "file", root / "src" / "leaf");
    fs::create_symlink("nowhere", root / "dangling");

    // Whether the way passes a link, and whether one of its folders does (a
    // link at the end is replaced or removed, never followed).
    struct WayCase {
        std::string path;
        bool linked;
        bool folderLinked;
    };
    const std::vector<WayCase> cases = {
        {"src/deep/file", false, false},
        {"src/deep/not-yet", false, false},
        {"new/folder/file", false, false},
        {"./src/deep/file", false, false},
        {"linked/file", true, true},
        {"linked/not-yet", true, true},
        {"src/leaf", true, false},
        {"dangling", true, false},
    };
    // Gives the refusal's text, or an empty string if the write was allowed; any other exception
    // escapes and fails the test.
    auto refusal = [](auto write) -> std::string {
        try {
            write();
        } catch (const LinkedPathError& error) {
            return error.what();
        }
        return {};
    };
    for (const auto& [path, linked, folderLinked] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(passesThroughSymlink(root, path), linked);
        // The user reads a sentence naming the file, not the library's stock text.
        const std::string sentence = "'" + path + "' is a symbolic link or lies in a linked folder";
        // The inner check runs only when the call returns, so an allowed path must also come back
        // as root / path.
        const std::string whole = refusal([&] { EXPECT_EQ(writableWorkingTreeFile(root, path), root / path); });
        const std::string folders = refusal([&] { EXPECT_EQ(replaceableWorkingTreeFile(root, path), root / path); });
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(whole.rfind(sentence, 0) == 0, linked) << whole;
        EXPECT_EQ(folders.rfind(sentence, 0) == 0, folderLinked) << folders;
    }
    // The last path climbs out of the tree to a file that does exist, so it is refused for its
    // form and not for a missing target.
    for (const std::string path : {"", "/etc/passwd", "src/../../outside/file"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(passesThroughSymlink(root, path), std::invalid_argument);
        EXPECT_THROW(writableWorkingTreeFile(root, path), std::invalid_argument);
        EXPECT_THROW(replaceableWorkingTreeFile(root, path), std::invalid_argument);
    }
}

}  // namespace working_tree_path_tests
