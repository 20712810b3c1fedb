/*
 * Checks the test for symbolic links on a path below a repository root, using a real folder tree
 * in a temporary directory. Paths that do not exist yet are answered too, while paths that are not
 * plainly inside the root are refused with an exception.
 */
#include "Core/Utilities/WorkingTreePath.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Named apart so that the unity build can join it with other tests.
namespace working_tree_path_tests {

using namespace nemora;
namespace fs = std::filesystem;

TEST(WorkingTreePathTest, ALinkAnywhereOnTheWayToAFileIsFound) {
    QTemporaryDir scratch;
    const fs::path root = fs::path(scratch.path().toStdString()) / "repo";
    const fs::path outside = fs::path(scratch.path().toStdString()) / "outside";
    fs::create_directories(root / "src" / "deep");
    fs::create_directories(outside);
    std::ofstream(root / "src" / "deep" / "file") << "x";
    std::ofstream(outside / "file") << "x";
    fs::create_symlink(outside, root / "linked");
    fs::create_symlink(outside / "file", root / "src" / "leaf");
    // The target does not exist, so a check that follows the link would see nothing here; the link
    // itself has to be looked at.
    fs::create_symlink("nowhere", root / "dangling");

    const std::vector<std::pair<std::string, bool>> cases = {
        {"src/deep/file", false},
        {"src/deep/not-yet", false},
        {"new/folder/file", false},
        {"./src/deep/file", false},
        {"linked/file", true},
        {"linked/not-yet", true},
        {"src/leaf", true},
        {"dangling", true},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(passesThroughSymlink(root, path), expected);
    }
    // Empty, absolute and climbing paths throw instead of giving an answer. The last one goes up
    // from src past the root and would reach the sibling folder made above.
    for (const std::string path : {"", "/etc/passwd", "src/../../outside/file"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(passesThroughSymlink(root, path), std::invalid_argument);
    }
}

}  // namespace working_tree_path_tests
